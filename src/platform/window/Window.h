#pragma once
// A desktop (or phone) window with a GL context, through SDL2. Upright and phone-shaped by default, resizable,
// F11 toggles fullscreen. PollEvents turns SDL's input into WindowEvents; closing the window reports Quit.
//
//     auto window = Window::Create({});            // fails with a clear message where no display or GL exists
//     auto renderer = CreateRenderer(*window);
//     while (!window->QuitRequested()) {
//         for (const WindowEvent& event : window->PollEvents()) { ... }
//         renderer->Render(frame);
//         window->Present();
//     }

#include "platform/core/Result.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/Renderer.h"
#include "platform/window/WindowEvent.h"

#include <memory>
#include <span>
#include <string>

namespace platform {

struct WindowOptions {
    std::string title = "Arena";
    int width = 540;
    int height = 960;
    bool resizable = true;
    bool fullscreen = false;
    bool vsync = true;                               // a driver that refuses is logged, not fatal
    GlFlavour preferredFlavour = GlFlavour::Desktop; // the other one is tried when this one fails
};

class Window {
public:
    // Tries the preferred flavour (OpenGL 3.3 core by default), then the other (OpenGL ES 3.0).
    [[nodiscard]] static Result<Window> Create(const WindowOptions &options);
    ~Window();
    Window(Window &&) noexcept;
    Window &operator=(Window &&) noexcept;

    // This frame's events, valid until the next call. The mouse acts as a finger: it reports Move only while
    // its left button is held. Losing focus lifts every held pointer first, so nothing stays pressed.
    std::span<const WindowEvent> PollEvents();
    bool QuitRequested() const;
    void Present();

    glm::ivec2 DrawableSize() const;
    bool IsFullscreen() const;
    void SetFullscreen(bool fullscreen);
    std::shared_ptr<GlContext> Context() const;

private:
    struct State;
    explicit Window(std::unique_ptr<State> state);

    std::unique_ptr<State> _state;
};

// A renderer that draws into the window's own context at its drawable size.
[[nodiscard]] Result<Renderer> CreateRenderer(const Window &window);

} // namespace platform
