// The window needs a display. The outer tests re-run this executable, limited to the WindowInDisplay suite,
// inside a display: under xvfb-run (a real X server) and with SDL's offscreen driver (EGL, no X at all).

#include "platform/window/Window.h"

#include "platform/gl/RenderFixture.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform::testing {
namespace {

// Set only for the child process. The outer tests skip when they see it, which stops a child from
// starting children of its own, and the inner suite skips when it is missing. Its value names the
// kind of display, "xvfb" or "offscreen".
constexpr const char *kDisplayVariable = "GAME_WINDOW_TEST_DISPLAY";

// Walks the colon-separated folders of PATH: for "/usr/bin:/bin" it takes 0..8, then 9..13, and
// stops when start reaches 14. An unset PATH falls back to those same two folders.
bool HasProgram(const char *name) {
    const char *path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        if (std::filesystem::exists(std::filesystem::path(folders.substr(start, end - start)) / name))
            return true;
        start = end + 1;
    }
    return false;
}

// Runs the WindowInDisplay suite in a child process; its output is shown only when it fails (passed through, the
// child's own skipped tests would make the test runner report this one as skipped).
void RunDisplayTests(const std::string &prefix, const char *display) {
    // Resolved here, since inside the shell command /proc/self would mean another process.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string log = (std::filesystem::temp_directory_path() /
                             ("window-test-" + std::string(display) + "-" + std::to_string(getpid()) + ".log"))
                                .string();
    // The env command sets the marker for the child alone, so this process stays an outer one. The
    // filter picks the inner suite, and both output streams go to the log.
    const std::string command = prefix + " env " + kDisplayVariable + "=" + display + " '" + self +
                                "' --gtest_filter='WindowInDisplay.*' > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    // A command ended by a signal has no exit code; -1 makes that count as a failure.
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream output(log);
    const std::string text((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    std::filesystem::remove(log);
    EXPECT_EQ(exitCode, 0) << "the window tests failed under " << display << ":\n" << text;
}

TEST(WindowTest, OpensDrawsAndClosesUnderXvfb) {
    if (std::getenv(kDisplayVariable) != nullptr)
        GTEST_SKIP() << "already inside a display run";
    if (!HasProgram("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth); the window is untested here";
    // -a alone races other test runs for the first free display (and may join their server); start the search
    // at a number of our own.
    const std::string firstDisplay = std::to_string(100 + getpid() % 800);
    RunDisplayTests("xvfb-run -a -n " + firstDisplay + " -s '-screen 0 1280x1024x24'", "xvfb");
}

TEST(WindowTest, OpensDrawsAndClosesWithSdlsOffscreenDriver) {
    if (std::getenv(kDisplayVariable) != nullptr)
        GTEST_SKIP() << "already inside a display run";
    // SDL reads its video driver from this variable when it starts, so only the child is switched
    // to the offscreen one.
    RunDisplayTests("env SDL_VIDEODRIVER=offscreen", "offscreen");
}

class WindowInDisplay : public ::testing::Test {
protected:
    // GTEST_SKIP and a failed ASSERT in here both keep the test body from running, so the bodies
    // can use the window without testing for null.
    void SetUp() override {
        const char *display = std::getenv(kDisplayVariable);
        if (display == nullptr)
            GTEST_SKIP() << "runs only inside a display: WindowTest.OpensDrawsAndClosesUnderXvfb and "
                            "WindowTest.OpensDrawsAndClosesWithSdlsOffscreenDriver run this suite there";
        underX = std::string(display) == "xvfb";
        auto made = Window::Create({});
        ASSERT_TRUE(made.Ok()) << made.Fault().message;
        window = std::make_unique<Window>(std::move(made.Value()));
    }

    std::vector<WindowEvent> Poll() {
        const auto events = window->PollEvents();
        return {events.begin(), events.end()};
    }

    // SDL copies the event, so callers may change the same struct and push it again. A return of 1
    // means queued; 0 means filtered out.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    bool underX = false;
    std::unique_ptr<Window> window;
};

TEST_F(WindowInDisplay, IsPhoneShapedAndDrawsAFrameThatCanBeReadBack) {
    EXPECT_EQ(window->DrawableSize(), glm::ivec2(540, 960));
    auto renderer = CreateRenderer(*window);
    ASSERT_TRUE(renderer.Ok()) << renderer.Fault().message;
    FrameDescription frame = FrontView();
    frame.meshes.push_back(Item(kBoxMesh, {0, 0, 0}, {1, 0, 0, 1}));
    Poll();
    renderer->Render(frame);
    window->Present();
    EXPECT_EQ(renderer->FrameSize(), glm::ivec2(540, 960));
    // The middle of the 540 x 960 frame, where the red box at the origin appears. Red is accepted
    // from 224 to 236, not at a full 255.
    auto centre = renderer->ReadPixel(270, 480);
    ASSERT_TRUE(centre.Ok());
    EXPECT_NEAR(centre->r, 230, 6);
    EXPECT_LE(centre->g, 5);
}

// A phone or a browser gives OpenGL ES: the same window and frame must work there.
TEST_F(WindowInDisplay, DrawsThroughAnOpenGlEsContextToo) {
    // Closes the fixture's window first, so that the embedded one does not have to live beside it.
    window.reset();
    WindowOptions options;
    options.preferredFlavour = GlFlavour::Embedded;
    auto embedded = Window::Create(options);
    ASSERT_TRUE(embedded.Ok()) << embedded.Fault().message;
    // The option is only a preference, so this confirms that it was met; otherwise the drawing
    // below would prove nothing about OpenGL ES.
    EXPECT_EQ(embedded->Context()->Flavour(), GlFlavour::Embedded);
    auto renderer = CreateRenderer(*embedded);
    ASSERT_TRUE(renderer.Ok()) << renderer.Fault().message;
    FrameDescription frame = FrontView();
    frame.meshes.push_back(Item(kBoxMesh, {0, 0, 0}, {0, 1, 0, 1}));
    renderer->Render(frame);
    embedded->Present();
    auto centre = renderer->ReadPixel(270, 480);
    ASSERT_TRUE(centre.Ok());
    EXPECT_NEAR(centre->g, 230, 6);
}

// Finger positions come as fractions of the window and mouse positions in pixels, both from the
// top. In a 540 x 960 window a finger at (0.25, 0.25) gives x = 135 and y = 960 - 240 = 720; a
// mouse at y = 60 gives 900. The large finger id comes out as 0, and the mouse is -1.
TEST_F(WindowInDisplay, FingerAndMouseBecomePointerEventsInPixelsFromTheBottomLeft) {
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 123456789;
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.25f;
    Push(finger);
    finger.type = SDL_FINGERUP;
    Push(finger);
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    mouse.button.button = SDL_BUTTON_LEFT;
    mouse.button.x = 100;
    mouse.button.y = 60;
    Push(mouse);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 110;
    motion.motion.y = 70;
    Push(motion);
    mouse.type = SDL_MOUSEBUTTONUP;
    Push(mouse);
    Push(motion); // no button held: not a pointer event
    SDL_Event touchAsMouse = mouse;
    touchAsMouse.type = SDL_MOUSEBUTTONDOWN;
    touchAsMouse.button.which = SDL_TOUCH_MOUSEID; // SDL's copy of a touch: already reported as a finger
    Push(touchAsMouse);

    std::vector<WindowPointer> pointers;
    for (const WindowEvent &event : Poll())
        if (event.type == WindowEventType::Pointer)
            pointers.push_back(event.pointer);
    ASSERT_EQ(pointers.size(), 5u);
    struct Expected {
        WindowPointerPhase phase;
        float x, y;
        int finger;
    };
    const Expected expected[] = {{WindowPointerPhase::Down, 135, 720, 0},
                                 {WindowPointerPhase::Up, 135, 720, 0},
                                 {WindowPointerPhase::Down, 100, 900, -1},
                                 {WindowPointerPhase::Move, 110, 890, -1},
                                 {WindowPointerPhase::Up, 100, 900, -1}};
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pointers[i].phase, expected[i].phase);
        EXPECT_FLOAT_EQ(pointers[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(pointers[i].y, expected[i].y);
        EXPECT_EQ(pointers[i].finger, expected[i].finger);
    }
}

// Three events go in and four come out: losing focus while the finger is down adds a lift for it,
// placed before the focus event, so that no pointer is left held.
TEST_F(WindowInDisplay, LosingFocusLiftsHeldPointersAndClosingQuits) {
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.5f;
    Push(finger);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(focus);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);

    std::vector<WindowEvent> events;
    // Opening the window can put size and focus events of its own in the queue, which would upset
    // the count and the order checked below.
    for (const WindowEvent &event : Poll())
        if (event.type != WindowEventType::Resized && event.type != WindowEventType::FocusGained)
            events.push_back(event);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].pointer.phase, WindowPointerPhase::Down);
    EXPECT_EQ(events[1].pointer.phase, WindowPointerPhase::Up);
    EXPECT_EQ(events[1].pointer.finger, events[0].pointer.finger);
    EXPECT_EQ(events[2].type, WindowEventType::FocusLost);
    EXPECT_EQ(events[3].type, WindowEventType::Quit);
    EXPECT_TRUE(window->QuitRequested());
}

TEST_F(WindowInDisplay, F11TogglesFullscreenAndTheRendererFollowsTheWindowSize) {
    if (!underX)
        GTEST_SKIP() << "the offscreen driver has no screen to fill";
    auto renderer = CreateRenderer(*window);
    ASSERT_TRUE(renderer.Ok()) << renderer.Fault().message;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F11;
    Push(key);
    Poll();
    EXPECT_TRUE(window->IsFullscreen());
    // The X server settles the new size a moment later (up to seconds on a busy machine).
    for (int tries = 0; tries < 500 && window->DrawableSize() == glm::ivec2(540, 960); ++tries) {
        SDL_Delay(10);
        Poll();
    }
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    EXPECT_EQ(window->DrawableSize(), glm::ivec2(desktop.w, desktop.h));
    // The renderer has to draw once at the new size before its frame size can be compared with the
    // window's.
    renderer->Render(FrontView());
    EXPECT_EQ(renderer->FrameSize(), window->DrawableSize());
    Push(key);
    Poll();
    EXPECT_FALSE(window->IsFullscreen());
}

} // namespace
} // namespace platform::testing
