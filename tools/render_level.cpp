// Renders a level of a content folder headless to a PNG, with the engine layer only (no game behaviours): for
// looking at characters, materials and layouts while authoring them.
//   render_level CONTENT_DIR LEVEL_INDEX OUT.png [FRAMES] [WxH]

#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/gl/Renderer.h"
#include "platform/graphics/SceneView.h"
#include "platform/ui/UiSystem.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace platform;

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_level CONTENT_DIR LEVEL_INDEX OUT.png [FRAMES] [WxH]\n");
        return 2;
    }
    const int frames = argc > 4 ? std::atoi(argv[4]) : 2;
    int width = 720, height = 1280;
    if (argc > 5 && std::sscanf(argv[5], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "bad size %s\n", argv[5]);
        return 2;
    }
    Engine engine;
    ContentLibrary content(argv[1]);
    UseContent(engine, content);
    UiSystem ui(engine);
    ui.SetScreenSize(width, height);
    SceneView view(engine, ui, content);
    Result<Renderer> renderer = Renderer::CreateHeadless(width, height);
    if (!renderer) {
        std::fprintf(stderr, "%s\n", renderer.Fault().message.c_str());
        return 1;
    }
    view.SetRenderer(&*renderer);
    engine.RequestLevel(std::atoi(argv[2]));
    for (int i = 0; i < frames && !engine.QuitRequested(); ++i)
        engine.RunFrame(1.0f / 60.0f);
    if (engine.LoadFault()) {
        std::fprintf(stderr, "%s\n", engine.LoadFault()->message.c_str());
        return 2;
    }
    if (Result<void> written = renderer->WritePng(argv[3]); !written) {
        std::fprintf(stderr, "%s\n", written.Fault().message.c_str());
        return 1;
    }
    std::printf("%d draw calls\n", renderer->Stats().drawCalls);
    return 0;
}
