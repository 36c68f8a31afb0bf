/*
 * Opens an SDL window with an OpenGL context and turns SDL's events into the platform's own list
 * of window events. Create tries the preferred GL flavour and then the other, and hands the first
 * pair that works to a shared context object. PollEvents empties the list and passes each SDL
 * event to State, which remembers held fingers, the mouse button and the stick so that presses can
 * be closed when focus is lost. Pointer positions leave here in drawable pixels, with y growing
 * upwards from the bottom edge.
 */
#include "platform/window/Window.h"

#include "platform/core/Log.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <glm/common.hpp>
#include <vector>

namespace platform {
namespace {

// SDL counts video initialisations, so each window holds one and releases it.
// Game pads come with the window: a pad's events are the window's input, like the mouse's.
struct SdlVideo {
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // Depends on ok being declared, and so initialised, before it. A failure here only leaves the
    // window without game pads.
    bool pads = ok && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    SdlVideo() = default;
    // Only the subsystems that did start are released, because each successful start needs exactly
    // one matching quit.
    ~SdlVideo() {
        if (pads)
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (ok)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SdlVideo(const SdlVideo &) = delete;
    SdlVideo &operator=(const SdlVideo &) = delete;
};

struct DestroyWindow {
    void operator()(SDL_Window *window) const { SDL_DestroyWindow(window); }
};
using SdlWindow = std::unique_ptr<SDL_Window, DestroyWindow>;

struct CloseController {
    void operator()(SDL_GameController *pad) const { SDL_GameControllerClose(pad); }
};
using SdlController = std::unique_ptr<SDL_GameController, CloseController>;

// A resting stick never reads exactly 0; inside this share of its travel it counts as centred.
constexpr float kStickDeadZone = 0.25f;

// Our key code for an SDL key, 0 for a key the game has no use for.
int KeyCode(SDL_Keycode key) {
    switch (key) {
    case SDLK_LEFT:
        return kKeyLeft;
    case SDLK_RIGHT:
        return kKeyRight;
    case SDLK_UP:
        return kKeyUp;
    case SDLK_DOWN:
        return kKeyDown;
    default:
        // SDL's codes for character keys are their ASCII values, so those pass through unchanged.
        // Arrow and function keys have codes far above 127, which is why the arrows need cases of
        // their own.
        return key > 0 && key < 128 ? static_cast<int>(key) : 0;
    }
}

struct DeleteContext {
    void operator()(void *context) const { SDL_GL_DeleteContext(context); }
};
using SdlGlContext = std::unique_ptr<void, DeleteContext>;

// Owns the SDL window together with its context: the renderer may keep the context after the Window object is
// gone, and the context cannot outlive its window.
class WindowGlContext final : public GlContext {
public:
    WindowGlContext(std::unique_ptr<SdlVideo> video, SdlWindow window, SdlGlContext context, GlFlavour flavour)
        : _video(std::move(video)), _window(std::move(window)), _context(std::move(context)), _flavour(flavour) {}
    // The context is detached and deleted while its window still exists. _video is released after
    // this body, as members are destroyed later, so SDL's video outlasts both.
    ~WindowGlContext() override {
        SDL_GL_MakeCurrent(_window.get(), nullptr);
        _context.reset();
        _window.reset();
    }

    bool MakeCurrent() override { return SDL_GL_MakeCurrent(_window.get(), _context.get()) == 0; }
    void *ProcAddress(const char *name) const override { return SDL_GL_GetProcAddress(name); }
    GlFlavour Flavour() const override { return _flavour; }
    // This is the size in pixels, which on a high-DPI display can be larger than the window size
    // that mouse positions refer to.
    glm::ivec2 DrawableSize() const override {
        glm::ivec2 size(0);
        SDL_GL_GetDrawableSize(_window.get(), &size.x, &size.y);
        return size;
    }
    SDL_Window *Handle() const { return _window.get(); }

private:
    std::unique_ptr<SdlVideo> _video;
    SdlWindow _window;
    SdlGlContext _context;
    GlFlavour _flavour;
};

// SDL reads these attributes when it creates the window and the context, so they must be set
// before both. Desktop asks for 3.3 core, the embedded flavour for ES 3.0.
void AskForFlavour(GlFlavour flavour) {
    const bool desktop = flavour == GlFlavour::Desktop;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, desktop ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, desktop ? 3 : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The renderer draws into its own framebuffer with depth and copies the picture over.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
}

constexpr int kMaxFingers = 10;

// The desktop fullscreen flag includes this bit, so one test covers both kinds of fullscreen.
bool ShowsFullscreen(SDL_Window *window) {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void ShowFullscreen(SDL_Window *window, bool fullscreen) {
    // The desktop's own resolution: switching the display mode would be slow and upsets other windows.
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

} // namespace

// What a Window owns, apart from the context that others may share. The context is declared before
// the pads, so the pads are closed first, while the controller subsystem held through the context
// is still running.
struct Window::State {
    std::shared_ptr<WindowGlContext> context;
    std::vector<WindowEvent> events;
    // The index into these three arrays is the finger number that events carry. An entry means
    // something only while its fingerHeld flag is set.
    std::array<SDL_FingerID, kMaxFingers> fingers{};
    std::array<bool, kMaxFingers> fingerHeld{};
    std::array<glm::vec2, kMaxFingers> fingerAt{};
    bool mouseHeld = false;
    glm::vec2 mouseAt{0.0f};
    bool quit = false;
    // The game pads plugged in, opened so that they report; and the left stick's last position.
    std::vector<SdlController> pads;
    // The two axes arrive in separate events, so the unfiltered position is kept here and the dead
    // zone is applied to both axes together.
    glm::vec2 stickRaw{0.0f};
    glm::vec2 stick{0.0f};

    glm::vec2 ToPixels(float windowX, float windowY) const;
    int FingerSlot(SDL_FingerID finger, bool claim);
    // Finger -1 stands for the mouse; touches use their slot, 0 to 9.
    void Pointer(WindowPointerPhase phase, glm::vec2 at, int finger) {
        events.push_back({WindowEventType::Pointer, {phase, at.x, at.y, finger}, {0, 0}});
    }
    void LiftEverything();
    void Translate(const SDL_Event &event);
    void TranslatePad(const SDL_Event &event);
    void Key(WindowEventType type, int key) { events.push_back({type, {}, {0, 0}, key}); }
};

// Scales from window units to pixels and flips y. In an 800 x 600 window with a 1600 x 1200
// drawable, a click at (100, 50) becomes (200, 1100). The lower bound of 1 avoids dividing by zero
// when the window reports no size.
glm::vec2 Window::State::ToPixels(float windowX, float windowY) const {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(context->Handle(), &windowWidth, &windowHeight);
    const glm::vec2 drawable(context->DrawableSize());
    const glm::vec2 scale = drawable / glm::max(glm::vec2(windowWidth, windowHeight), glm::vec2(1.0f));
    return {windowX * scale.x, drawable.y - windowY * scale.y};
}

// Maps SDL's finger ids to small, reusable numbers. A finger already held keeps its slot;
// otherwise the lowest free slot is taken, but only with claim set. The result is -1 when the
// finger is unknown or all ten slots are in use.
int Window::State::FingerSlot(SDL_FingerID finger, bool claim) {
    for (int slot = 0; slot < kMaxFingers; ++slot)
        if (fingerHeld[static_cast<std::size_t>(slot)] && fingers[static_cast<std::size_t>(slot)] == finger)
            return slot;
    if (!claim)
        return -1;
    for (int slot = 0; slot < kMaxFingers; ++slot)
        if (!fingerHeld[static_cast<std::size_t>(slot)]) {
            fingerHeld[static_cast<std::size_t>(slot)] = true;
            fingers[static_cast<std::size_t>(slot)] = finger;
            return slot;
        }
    return -1;
}

// Ends each press under way at its last known position. The held flags are cleared too, so the
// real lift, if it still arrives, is ignored and no second Up is queued.
void Window::State::LiftEverything() {
    if (mouseHeld)
        Pointer(WindowPointerPhase::Up, mouseAt, -1);
    mouseHeld = false;
    for (int slot = 0; slot < kMaxFingers; ++slot)
        if (fingerHeld[static_cast<std::size_t>(slot)]) {
            fingerHeld[static_cast<std::size_t>(slot)] = false;
            Pointer(WindowPointerPhase::Up, fingerAt[static_cast<std::size_t>(slot)], slot);
        }
}

void Window::State::Translate(const SDL_Event &event) {
    switch (event.type) {
    case SDL_QUIT:
        quit = true;
        events.push_back({WindowEventType::Quit, {}, {0, 0}});
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            events.push_back({WindowEventType::Resized, {}, context->DrawableSize()});
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // The lifts are queued ahead of FocusLost, so whoever reads the list sees the presses
            // end before the focus goes.
            LiftEverything();
            events.push_back({WindowEventType::FocusLost, {}, {0, 0}});
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            events.push_back({WindowEventType::FocusGained, {}, {0, 0}});
        else if (event.window.event == SDL_WINDOWEVENT_CLOSE && !quit) {
            quit = true;
            events.push_back({WindowEventType::Quit, {}, {0, 0}});
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        LiftEverything();
        events.push_back({WindowEventType::FocusLost, {}, {0, 0}});
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        events.push_back({WindowEventType::FocusGained, {}, {0, 0}});
        break;
    case SDL_KEYDOWN:
        // A key held down is reported once, without the keyboard's automatic repeats.
        if (event.key.repeat != 0)
            break;
        // F11 is used up here and is not passed on as a key. Its release is dropped as well, since
        // KeyCode gives 0 for it.
        if (event.key.keysym.sym == SDLK_F11)
            ShowFullscreen(context->Handle(), !ShowsFullscreen(context->Handle()));
        else if (const int key = KeyCode(event.key.keysym.sym); key != 0)
            Key(WindowEventType::Key, key);
        break;
    case SDL_KEYUP:
        if (const int key = KeyCode(event.key.keysym.sym); key != 0)
            Key(WindowEventType::KeyReleased, key);
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
        TranslatePad(event);
        break;
    // Touches also arrive as made-up mouse events; the finger events already tell those.
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && !mouseHeld) {
            mouseHeld = true;
            mouseAt = ToPixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            Pointer(WindowPointerPhase::Down, mouseAt, -1);
        }
        break;
    case SDL_MOUSEMOTION:
        // Motion counts only during a press, so hovering queues no events.
        if (event.motion.which != SDL_TOUCH_MOUSEID && mouseHeld) {
            mouseAt = ToPixels(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            Pointer(WindowPointerPhase::Move, mouseAt, -1);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && mouseHeld) {
            mouseHeld = false;
            mouseAt = ToPixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            Pointer(WindowPointerPhase::Up, mouseAt, -1);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const glm::vec2 drawable(context->DrawableSize());
        // SDL gives touches as fractions of the window from its top-left corner. On a 1000 x 2000
        // drawable, (0.25, 0.1) becomes (250, 1800).
        const glm::vec2 at(event.tfinger.x * drawable.x, (1.0f - event.tfinger.y) * drawable.y);
        // Only a finger going down may claim a slot. Otherwise a finger released by a loss of
        // focus would start reporting again with its next motion, without a Down.
        const int slot = FingerSlot(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
        if (slot < 0)
            break; // more fingers than we track, or one we never saw go down
        const WindowPointerPhase phase = event.type == SDL_FINGERDOWN ? WindowPointerPhase::Down
                                         : event.type == SDL_FINGERUP ? WindowPointerPhase::Up
                                                                      : WindowPointerPhase::Move;
        // Stored for LiftEverything, which has no event to take a position from.
        fingerAt[static_cast<std::size_t>(slot)] = at;
        if (phase == WindowPointerPhase::Up)
            fingerHeld[static_cast<std::size_t>(slot)] = false;
        Pointer(phase, at, slot);
        break;
    }
    default:
        break;
    }
}

void Window::State::TranslatePad(const SDL_Event &event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // For this event, which is a device index, as SDL_GameControllerOpen expects. SDL also
        // sends it for pads that were connected before the start, so no separate scan is needed. A
        // pad that fails to open is left out.
        if (SDL_GameController *pad = SDL_GameControllerOpen(event.cdevice.which))
            pads.emplace_back(pad);
        break;
    case SDL_CONTROLLERAXISMOTION: {
        // The axis runs from -32768 to 32767, so the lowest reading falls just below -1 and needs
        // the clamp.
        const float value = static_cast<float>(event.caxis.value) / 32767.0f;
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            stickRaw.x = glm::clamp(value, -1.0f, 1.0f);
        else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            stickRaw.y = glm::clamp(-value, -1.0f, 1.0f); // SDL's y grows downwards
        else
            break;
        // The dead zone is a circle around the centre, not a limit for each axis. (0.2, 0.1) has
        // length 0.22 and becomes zero, while (0.2, 0.2) has length 0.28 and passes unchanged.
        const glm::vec2 now = glm::length(stickRaw) < kStickDeadZone ? glm::vec2(0.0f) : stickRaw;
        // Jitter inside the dead zone queues nothing, and a return to the centre is reported once,
        // as a zero position.
        if (now != stick) {
            stick = now;
            events.push_back({WindowEventType::Stick, {}, {0, 0}, 0, stick});
        }
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
        // Pad buttons are reported only when pressed; they queue no KeyReleased.
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_A)
            Key(WindowEventType::Key, kKeyPadConfirm);
        else if (event.cbutton.button == SDL_CONTROLLER_BUTTON_START)
            Key(WindowEventType::Key, kKeyPadStart);
        break;
    default:
        break;
    }
}

// Makes a new window for each flavour, because the attributes also shape the window. A failed
// attempt destroys its own window and adds its reason to the final error. The video object is
// moved away only on success, so it is still there for the second attempt.
Result<Window> Window::Create(const WindowOptions &options) {
    auto video = std::make_unique<SdlVideo>();
    if (!video->ok)
        return Error{std::string("SDL cannot start its video (") + SDL_GetError() +
                     "); is there a display? Under no display, run headless or inside xvfb-run"};
    KeepGlDriverLoaded();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::string failures;
    const GlFlavour other = options.preferredFlavour == GlFlavour::Desktop ? GlFlavour::Embedded : GlFlavour::Desktop;
    for (GlFlavour flavour : {options.preferredFlavour, other}) {
        AskForFlavour(flavour);
        SdlWindow window(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width, options.height, flags));
        if (!window) {
            failures += std::string(" window: ") + SDL_GetError() + ";";
            continue;
        }
        SdlGlContext context(SDL_GL_CreateContext(window.get()));
        if (!context) {
            failures += std::string(flavour == GlFlavour::Desktop ? " OpenGL 3.3 core: " : " OpenGL ES 3.0: ") +
                        SDL_GetError() + ";";
            continue;
        }
        // Acts on the current context, which is the one just created. A refusal is only logged, as
        // the window works without it.
        if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0)
            Log::Debug("render", std::string("the driver keeps its own swap interval: ") + SDL_GetError());
        auto state = std::make_unique<State>();
        state->context =
            std::make_shared<WindowGlContext>(std::move(video), std::move(window), std::move(context), flavour);
        state->events.reserve(64);
        return Window(std::move(state));
    }
    return Error{"no window with a GL context could be made:" + failures};
}

Window::Window(std::unique_ptr<State> state) : _state(std::move(state)) {}
// These are defined here because destroying or replacing a State through its unique_ptr needs the
// complete type.
Window::~Window() = default;
Window::Window(Window &&) noexcept = default;
Window &Window::operator=(Window &&) noexcept = default;

// The returned span points into the state's own list, so it is valid only until the next call,
// which clears that list.
std::span<const WindowEvent> Window::PollEvents() {
    _state->events.clear();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        _state->Translate(event);
    return _state->events;
}

// Stays true once set, so a caller may check it at any time after polling.
bool Window::QuitRequested() const {
    return _state->quit;
}

void Window::Present() {
    SDL_GL_SwapWindow(_state->context->Handle());
}

glm::ivec2 Window::DrawableSize() const {
    return _state->context->DrawableSize();
}

bool Window::IsFullscreen() const {
    return ShowsFullscreen(_state->context->Handle());
}

void Window::SetFullscreen(bool fullscreen) {
    ShowFullscreen(_state->context->Handle(), fullscreen);
}

// Shares ownership: a caller that keeps this pointer also keeps the SDL window and video alive
// after the Window is gone.
std::shared_ptr<GlContext> Window::Context() const {
    return _state->context;
}

Result<Renderer> CreateRenderer(const Window &window) {
    return Renderer::Create(window.Context(), window.DrawableSize());
}

} // namespace platform
