// Fuzz target for the level loader: arbitrary bytes as a level file, or as a template that a fixed level places.
// Every input must end in a load error or a level, never a crash, a hang or a sanitizer report.

#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace platform;

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / ("loader-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(f / "levels");
        std::filesystem::create_directories(f / "templates");
        std::ofstream(f / "materials.json") << R"({"Red": {"color": "#ff0000"}})";
        std::ofstream(f / "templates" / "box.json")
            << R"({"name": "Box", "components": [{"class": "MeshRenderer", "mesh": "box", "material": "Red"}],
                   "children": [{"name": "Lid", "components": [{"class": "Follow"}]}]})";
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static bool quiet = [] {
        Log::SetSink([](const LogLine &) {});
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    Engine engine;
    ContentLibrary content(Folder().string());
    std::vector<SceneObject *> roots;
    if (data[0] & 1) {
        Result<void> built = content.BuildLevelFromText("levels/1.json", text, engine.GetScene(), roots);
        if (built)
            engine.GetScene().Wake(roots);
    } else {
        std::ofstream(Folder() / "templates" / "fuzz.json", std::ios::trunc) << text;
        Result<void> built = content.BuildLevelFromText(
            "levels/1.json", R"({"objects": [{"id": "a", "template": "fuzz"}, {"template": "box"}]})",
            engine.GetScene(), roots);
        if (built)
            engine.GetScene().Wake(roots);
    }
    engine.RunFrame(1.0f / 60.0f);
    return 0;
}
