// The page's entry point. The page calls main once, after the content package has loaded and the save's
// IndexedDB copy has been read into /save (web/pre.js); from then on the browser calls a frame callback once per
// display refresh. Nothing here blocks or starts a thread: a browser tab has one thread, and a frame that waits
// freezes it.
//
// Flags come from the page's address (web/shell.html turns ?bot=1&seed=N&report=1&fast=1&selftest=1 and
// ?bench=crowd&enemies=N into them):
//   --bot --seed N --report-to-page   the game's own flags (app/Options): the bot plays one run of at most
//                                     1200 s, and its report goes to the page when it ends
//   --fast                            the page's own: a bot's run goes as fast as the machine can step it, many
//                                     fixed steps to a browser frame, only the last one drawn (the same run)
//   --state-at N                      the page's own: after the game's Nth frame, the scene's fingerprint goes to
//                                     the page as "stateAt" (Game::StateDigest), so two runs can be compared there
//   --bench crowd --enemies N         the game's crowd benchmark (app/CrowdBench): its lines go to the console and
//                                     to the page's report as "bench"
//   --selftest                        instead of the game, a frame of the page's own that counts launches in the
//                                     store and reports pointers, for tests/web to check the platform layer

#include "app/CrowdBench.h"
#include "app/Game.h"
#include "app/Options.h"
#include "app/ReplayWriter.h"
#include "meta/GameOverMenu.h"
#include "meta/PauseMenu.h"
#include "platform/audio/SilentAudio.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/gl/Renderer.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/Store.h"
#include "platform/ui/UiButton.h"
#include "platform/window/Window.h"
#include "player/PlayerMovement.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <emscripten/emscripten.h>
#include <emscripten/heap.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// web/library.js: what the page shows and keeps.
extern "C" {
void WebPage_Report(const char *key, const char *value);
void WebPage_Fatal(const char *message);
void WebPage_FirstFrame();
void WebPage_SaveToBrowser();
void WebPage_OfferReplay(const char *path, const char *seed);
}

using namespace platform;

namespace {

constexpr const char *kSavePath = "/save/save.db"; // /save is the IndexedDB-backed folder web/pre.js mounts
constexpr const char *kLaunchKey = "WebLaunches";
constexpr int kSelftestFramesReport = 30;    // how often a self-test reports the frame count
constexpr double kLongestFrameSeconds = 0.1; // a stall (a slow device, a debugger) is not a leap in game time

struct WebOptions {
    bool bot = false;
    std::uint64_t seed = 1;
    bool reportToPage = false;
    bool selftest = false;
};

Result<WebOptions> ParseWebOptions(int argc, char **argv) {
    WebOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--bot") {
            options.bot = true;
        } else if (flag == "--report-to-page") {
            options.reportToPage = true;
        } else if (flag == "--selftest") {
            options.selftest = true;
        } else if (flag == "--seed" && i + 1 < argc) {
            const std::string_view text = argv[++i];
            const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), options.seed);
            if (fault != std::errc() || end != text.data() + text.size())
                return Error{"seed= in the page's address wants a whole number, got \"" + std::string(text) + "\""};
        } else {
            return Error{"unknown flag " + std::string(flag)};
        }
    }
    return options;
}

// The flags as the game's command line spells them, for the page to show what it passed on.
std::string FlagText(const WebOptions &options) {
    std::string text = "--seed " + std::to_string(options.seed);
    if (options.bot)
        text = "--bot " + text;
    if (options.reportToPage)
        text += " --report-to-page";
    if (options.selftest)
        text += " --selftest";
    return text;
}

// The browser's console sorts lines by level; stderr would make every line a warning.
void LogToConsole(const LogLine &line) {
    int flags = EM_LOG_CONSOLE;
    const char *level = "info";
    switch (line.level) {
    case LogLevel::Debug:
        flags |= EM_LOG_DEBUG;
        level = "debug";
        break;
    case LogLevel::Info:
        flags |= EM_LOG_INFO;
        break;
    case LogLevel::Warning:
        flags |= EM_LOG_WARN;
        level = "warning";
        break;
    case LogLevel::Error:
        flags |= EM_LOG_ERROR;
        level = "error";
        break;
    }
    emscripten_log(flags, "[%s] %s: %s", level, line.tag.c_str(), line.text.c_str());
}

void Report(std::string_view key, const std::string &value) {
    WebPage_Report(std::string(key).c_str(), value.c_str());
}

const char *PhaseName(WindowPointerPhase phase) {
    switch (phase) {
    case WindowPointerPhase::Down:
        return "down";
    case WindowPointerPhase::Move:
        return "move";
    case WindowPointerPhase::Up:
        return "up";
    }
    return "?";
}

// Draws the page's frame until the game's own view takes over: the sky as a clear colour, a panel, and a ring
// where the last pointer went down, so a tap shows.
class PageFrame final : public FrameHooks {
public:
    PageFrame(Window &window, Renderer &renderer) : _window(&window), _renderer(&renderer) {}

    void PointerAt(glm::vec2 at) { _pointer = at; }

    void Render() override {
        const glm::vec2 size(_window->DrawableSize());
        _frame.Clear();
        _frame.sky.topColour = {0.18f, 0.32f, 0.55f};
        _frame.sky.bottomColour = {0.55f, 0.70f, 0.85f};
        UiItem panel;
        panel.shape = UiShape::RoundedRect;
        panel.size = {size.x * 0.6f, size.y * 0.12f};
        panel.position = (size - panel.size) * 0.5f;
        panel.cornerRadius = panel.size.y * 0.25f;
        panel.colour = {0.98f, 0.78f, 0.22f, 1.0f};
        _frame.ui.push_back(panel);
        if (_pointer) {
            UiItem ring;
            ring.shape = UiShape::Ring;
            ring.size = glm::vec2(size.x * 0.15f);
            ring.position = *_pointer - ring.size * 0.5f;
            ring.thickness = ring.size.x * 0.1f;
            ring.colour = {1.0f, 1.0f, 1.0f, 0.9f};
            _frame.ui.push_back(ring);
        }
        _renderer->Render(_frame);
    }

private:
    Window *_window;
    Renderer *_renderer;
    FrameDescription _frame;
    std::optional<glm::vec2> _pointer;
};

class WebApp {
public:
    explicit WebApp(const WebOptions &options) : _options(options) {}

    // False (with the reason on the page) when the game cannot run here.
    bool Start();
    void Frame();
    void Hidden();
    void Shown();

private:
    bool Fail(const std::string &message) {
        Log::Error("web", message);
        WebPage_Fatal(message.c_str());
        return false;
    }
    void HandleEvents();
    void SaveToBrowserAfterCommit();

    WebOptions _options;
    // Goes after the runtime: the engine holds its hooks until it goes.
    std::unique_ptr<PageFrame> _page;
    std::unique_ptr<Runtime> _runtime;
    int _savedCommits = 0;
    int _pointerEvents = 0;
    double _lastFrameMilliseconds = 0.0;
    bool _firstFrameDone = false;
};

// The platform layer alone: the save, the content, a window with its renderer and the sound device. No physics,
// no sounds and no UI, so a tap reaches nothing but the page's own ring.
bool WebApp::Start() {
    RuntimeOptions options;
    options.contentFolder = "content";
    options.store = RuntimeStore::File;
    options.storePath = kSavePath;
    options.seed = _options.seed;
    options.physics = false;
    // The browser keeps the sound suspended until the first touch; the page resumes it then (web/shell.html).
    options.audio = RuntimeAudio::Device;
    options.sounds = false;
    options.ui = false;
    Runtime::Assembly assembled = Runtime::Assemble(options);
    if (!assembled.runtime)
        return Fail("the save could not be opened: " + assembled.fault.message);
    _runtime = std::move(assembled.runtime);
    if (!_runtime->Content().HasLevel(0))
        return Fail("the content package has no level 0");

    WindowOptions windowOptions;
    windowOptions.resizable = true; // the page's CSS sizes the canvas; SDL follows it
    Result<Window> window = Window::Create(windowOptions);
    if (!window)
        return Fail("no WebGL 2 canvas could be set up: " + window.Fault().message);
    if (Result<void> drawing = _runtime->DrawInto(std::move(*window)); !drawing)
        return Fail("WebGL 2 is there but the renderer cannot use it: " + drawing.Fault().message);
    Renderer &renderer = *_runtime->GetRenderer();
    Report("renderer", renderer.Flavour() == GlFlavour::Embedded ? "webgl2" : "desktop-gl");
    Report("audio", dynamic_cast<SilentAudio *>(_runtime->GetAudio()) ? "silent" : "device");

    Engine &engine = _runtime->GetEngine();
    _page = std::make_unique<PageFrame>(*_runtime->GetWindow(), renderer);
    engine.AddHooks(*_page);
    engine.RequestLevel(0);

    if (_options.selftest) {
        Store &store = *_runtime->GetStore();
        store.SetInt(kLaunchKey, store.GetInt(kLaunchKey) + 1);
        Report("launches", std::to_string(store.GetInt(kLaunchKey)));
    }
    Report("flags", FlagText(_options));
    _lastFrameMilliseconds = emscripten_get_now();
    return true;
}

void WebApp::HandleEvents() {
    for (const WindowEvent &event : _runtime->GetWindow()->PollEvents()) {
        if (event.type != WindowEventType::Pointer)
            continue;
        const WindowPointer &pointer = event.pointer;
        if (pointer.phase == WindowPointerPhase::Down)
            _page->PointerAt({pointer.x, pointer.y});
        if (_options.selftest) {
            ++_pointerEvents;
            Report("pointerEvents", std::to_string(_pointerEvents));
            Report("lastPointer", std::string(PhaseName(pointer.phase)) + " " + std::to_string(pointer.x) + " " +
                                      std::to_string(pointer.y) + " finger " + std::to_string(pointer.finger));
        }
    }
}

void WebApp::SaveToBrowserAfterCommit() {
    const int commits = _runtime->GetStore()->CommitCount();
    if (commits == _savedCommits)
        return;
    _savedCommits = commits;
    WebPage_SaveToBrowser();
}

void WebApp::Frame() {
    const double now = emscripten_get_now();
    const double seconds = std::min((now - _lastFrameMilliseconds) / 1000.0, kLongestFrameSeconds);
    _lastFrameMilliseconds = now;
    HandleEvents();
    Engine &engine = _runtime->GetEngine();
    engine.RunFrame(static_cast<float>(seconds));
    _runtime->GetWindow()->Present();
    SaveToBrowserAfterCommit();
    if (const Error *fault = engine.LoadFault()) {
        emscripten_cancel_main_loop();
        Fail("the level could not be loaded: " + fault->message);
        return;
    }
    if (_options.selftest && engine.GetTime().frameCount % kSelftestFramesReport == 0)
        Report("frames", std::to_string(engine.GetTime().frameCount));
    if (!_firstFrameDone) {
        _firstFrameDone = true;
        const glm::ivec2 size = _runtime->GetRenderer()->FrameSize();
        Report("frameSize", std::to_string(size.x) + "x" + std::to_string(size.y));
        WebPage_FirstFrame();
    }
}

void WebApp::Hidden() {
    emscripten_pause_main_loop();
}

void WebApp::Shown() {
    // Time spent hidden does not count as game time.
    _lastFrameMilliseconds = emscripten_get_now();
    emscripten_resume_main_loop();
}

// The real game. A person's run follows the display: each frame advances by the time since the last one. A bot's
// run advances by one fixed step a frame, so a seed plays the same run on every machine however fast it draws; a
// fast bot's run takes as many of those steps a frame as fit in kFastMilliseconds, drawing only the last.
class GameApp {
public:
    GameApp(const Options &options, bool fast, int stateAt)
        : _options(options), _fast(fast && options.bot), _stateAt(stateAt), _game(options) {}

    bool Start();
    void Frame();
    void Hidden() { emscripten_pause_main_loop(); }
    void Shown() {
        _lastFrameMilliseconds = emscripten_get_now();
        _game.ReturnedToForeground();
        emscripten_resume_main_loop();
    }

private:
    bool Fail(const std::string &message) {
        Log::Error("web", message);
        WebPage_Fatal(message.c_str());
        return false;
    }
    WindowStep Step(float delta, bool draw);
    void SaveToBrowserAfterCommit();
    void ReportProgress();
    void ReportPlaying(double now);
    bool ResultsShowing();
    void WatchResults();
    void OfferReplay(bool launchOver);
    void Finish();

    static constexpr float kBotStep = 1.0f / 60.0f;
    static constexpr int kProgressFrames = 15; // how often the level and the player's place are reported
    // Long enough for many steps, short enough for the page to answer its tests' scripts between frames.
    static constexpr double kFastMilliseconds = 40.0;
    // The page keeps the screen on while "playing" is 1: from the run's first moving frame until its clock has
    // stood still this long (the shop, a finished run, a pause the player left the phone in).
    static constexpr double kStillMilliseconds = 30000.0;
    // The launch so far, made whole for a download while it goes on: in memory only, not in the saved folder.
    static constexpr const char *kReplayCopyPath = "/tmp/last-run.replay";

    Options _options;
    bool _fast;
    int _stateAt; // -1: no fingerprint wanted
    Game _game;
    int _savedCommits = 0;
    int _frames = 0;
    int _reportedLevel = -1;
    double _lastFrameMilliseconds = 0.0;
    bool _firstFrameDone = false;
    double _lastGameTime = 0.0;
    double _gameTimeMovedAt = -kStillMilliseconds;
    bool _playing = false;
    std::vector<UiButton *> _buttons;
    bool _resultsShowing = false;
};

bool GameApp::Start() {
    if (const int status = _game.Start(); status != 0)
        return Fail(status == 2 ? "the game's content could not be read (see the console)"
                                : "the save could not be opened (see the console)");
    if (!_game.HasWindow())
        return Fail("no WebGL 2 canvas could be set up for the game (see the console)");
    std::string flags = "--seed " + std::to_string(_options.seed);
    if (_options.bot)
        flags = "--bot " + flags;
    if (_options.reportToPage)
        flags += " --report-to-page";
    if (_fast)
        flags += " --fast";
    Report("flags", flags);
    // The money the save holds as this visit starts (the store key meta/Money keeps it under).
    Report("storedMoney", std::to_string(_game.GetStore()->GetInt("Money")));
    _savedCommits = _game.GetStore()->CommitCount();
    _lastFrameMilliseconds = emscripten_get_now();
    return true;
}

void GameApp::SaveToBrowserAfterCommit() {
    const int commits = _game.GetStore()->CommitCount();
    if (commits == _savedCommits)
        return;
    _savedCommits = commits;
    WebPage_SaveToBrowser();
}

void GameApp::ReportProgress() {
    Engine &engine = _game.GetEngine();
    if (engine.LevelIndex() != _reportedLevel) {
        _reportedLevel = engine.LevelIndex();
        Report("level", std::to_string(_reportedLevel));
    }
    if (_frames % kProgressFrames != 0)
        return;
    Report("frames", std::to_string(_frames));
    Report("gameSeconds", std::to_string(engine.GetTime().gameTime));
    const PauseMenu *pause = engine.GetScene().FindSingle<PauseMenu>();
    Report("paused", pause && pause->IsPaused() ? "1" : "0");
    if (const PlayerMovement *player = engine.GetScene().FindSingle<PlayerMovement>()) {
        const Vec3 at = player->GetTransform().Position();
        Report("player", std::to_string(at.x) + " " + std::to_string(at.z));
    }
}

void GameApp::ReportPlaying(double now) {
    const double gameTime = _game.GetEngine().GetTime().gameTime;
    if (gameTime != _lastGameTime) {
        _lastGameTime = gameTime;
        _gameTimeMovedAt = now;
    }
    const bool playing = now - _gameTimeMovedAt < kStillMilliseconds;
    if (playing == _playing)
        return;
    _playing = playing;
    Report("playing", playing ? "1" : "0");
}

// The results panel is up while any of its buttons can be pressed.
bool GameApp::ResultsShowing() {
    _game.GetEngine().GetScene().FindAll(_buttons);
    for (const UiButton *button : _buttons) {
        const Behaviour *target = button->target.Get();
        if (button->interactable && target && &target->Reflected() == &ClassOf<GameOverMenu>())
            return true;
    }
    return false;
}

// While the results panel shows, the page offers the replay of the run that just ended; "results" 0 takes it away.
void GameApp::WatchResults() {
    const bool showing = ResultsShowing();
    if (showing == _resultsShowing)
        return;
    _resultsShowing = showing;
    Report("results", showing ? "1" : "0");
    if (showing)
        OfferReplay(false);
}

// The launch's replay for the page to download: the finished file once the launch is over, else a whole copy of it
// so far, which plays every run up to this moment.
void GameApp::OfferReplay(bool launchOver) {
    std::string path = _game.ReplayPath();
    if (path.empty())
        return;
    if (!launchOver) {
        if (Result<void> copied = _game.Recording()->CopySoFar(kReplayCopyPath); !copied) {
            Log::Warning("replay", copied.Fault().message + "; the page offers no replay for this run");
            return;
        }
        path = kReplayCopyPath;
    }
    WebPage_OfferReplay(path.c_str(), std::to_string(_options.seed).c_str());
}

void GameApp::Finish() {
    emscripten_cancel_main_loop();
    if (_playing) {
        _playing = false;
        Report("playing", "0");
    }
    const int status = _game.EndWindow();
    SaveToBrowserAfterCommit();
    OfferReplay(true);
    if (_options.reportToPage)
        Report("report", _game.ReportJson());
    Report("finished", std::to_string(status));
    if (const Error *fault = _game.GetEngine().LoadFault())
        Fail("the level could not be loaded: " + fault->message);
}

WindowStep GameApp::Step(float delta, bool draw) {
    const WindowStep step = _game.StepWindow(delta, draw);
    if (step == WindowStep::Ran && ++_frames == _stateAt)
        Report("stateAt", _game.StateDigest());
    SaveToBrowserAfterCommit();
    ReportProgress();
    return step;
}

void GameApp::Frame() {
    const double now = emscripten_get_now();
    const double seconds = std::min((now - _lastFrameMilliseconds) / 1000.0, kLongestFrameSeconds);
    _lastFrameMilliseconds = now;
    WindowStep step = WindowStep::Ran;
    if (_fast && _firstFrameDone)
        while (step == WindowStep::Ran && emscripten_get_now() - now < kFastMilliseconds)
            step = Step(kBotStep, false);
    if (step == WindowStep::Ran)
        step = Step(_options.bot ? kBotStep : static_cast<float>(seconds), true);
    if (step == WindowStep::Ran && !_firstFrameDone) {
        _firstFrameDone = true;
        WebPage_FirstFrame();
    }
    if (step == WindowStep::Finished) {
        Finish();
        return;
    }
    ReportPlaying(now);
    WatchResults();
}

// A page's memory only grows, so its size now is its peak.
double PeakHeapMb() {
    return static_cast<double>(emscripten_get_heap_size()) / (1024.0 * 1024.0);
}

// The crowd benchmark, one size after another. A browser frame runs bench frames back to back for a while, as the
// desktop bench does, each timed on its own; then the page gets its turn.
class BenchApp {
public:
    explicit BenchApp(const Options &options) : _options(options), _sizes(BenchSizes(options)) {}

    bool Start();
    void Frame();

private:
    bool Fail(const std::string &message);
    bool StartSize();

    // Long runs of frames, as on the desktop; short enough that the page still answers between them.
    static constexpr double kSliceMilliseconds = 200.0;

    Options _options;
    std::vector<int> _sizes;
    std::size_t _next = 0;
    std::unique_ptr<CrowdBench> _bench;
    std::string _lines;
};

bool BenchApp::Fail(const std::string &message) {
    Log::Error("bench", message);
    WebPage_Fatal(message.c_str());
    Report("finished", "2");
    return false;
}

bool BenchApp::Start() {
    if (_options.bench != "crowd")
        return Fail("bench=" + _options.bench +
                    " cannot run in a page: it draws off-screen, which needs the desktop's "
                    "EGL (bench=crowd runs here)");
    // The crowd's own log lines (a level's complaints) still show; the per-frame ones are not the bench's business.
    if (!_options.verbose)
        Log::SetMinimumLevel(LogLevel::Warning);
    if (!StartSize())
        return false;
    WebPage_FirstFrame();
    return true;
}

bool BenchApp::StartSize() {
    const int enemies = _sizes[_next++];
    _bench = std::make_unique<CrowdBench>(_options, enemies);
    if (Result<void> started = _bench->Start(); !started)
        return Fail("bench of " + std::to_string(enemies) + " enemies: " + started.Fault().message);
    return true;
}

void BenchApp::Frame() {
    const double start = emscripten_get_now();
    while (emscripten_get_now() - start < kSliceMilliseconds) {
        if (_bench->Step())
            continue;
        Result<std::string> line = _bench->Line(PeakHeapMb());
        _bench.reset();
        if (!line) {
            emscripten_cancel_main_loop();
            Fail("bench: " + line.Fault().message);
            return;
        }
        std::printf("%s\n", line->c_str());
        _lines += (_lines.empty() ? "" : "\n") + *line;
        Report("bench", _lines);
        if (_next == _sizes.size()) {
            emscripten_cancel_main_loop();
            Report("finished", "0");
            return;
        }
        if (!StartSize()) {
            emscripten_cancel_main_loop();
            return;
        }
    }
}

// Live until the tab closes: the browser keeps calling into them after main returns. One of the two runs.
std::unique_ptr<WebApp> app;
std::unique_ptr<GameApp> gameApp;
std::unique_ptr<BenchApp> benchApp;

void RunFrame() {
    app->Frame();
}

void RunGameFrame() {
    gameApp->Frame();
}

void RunBenchFrame() {
    benchApp->Frame();
}

// The page's own flags, which the game does not know, and how many values each takes.
std::optional<int> PageFlagValues(std::string_view flag) {
    if (flag == "--fast")
        return 0;
    if (flag == "--state-at")
        return 1;
    return std::nullopt;
}

bool HasFlag(int argc, char **argv, std::string_view wanted) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == wanted)
            return true;
    return false;
}

// The value after a page flag, or null.
const char *FlagValue(int argc, char **argv, std::string_view wanted) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == wanted)
            return argv[i + 1];
    return nullptr;
}

Result<int> ParseStateAt(int argc, char **argv) {
    if (!HasFlag(argc, argv, "--state-at"))
        return -1;
    const char *text = FlagValue(argc, argv, "--state-at");
    const std::string_view value = text ? text : "";
    int frame = 0;
    const auto [end, fault] = std::from_chars(value.data(), value.data() + value.size(), frame);
    if (fault != std::errc() || end != value.data() + value.size() || frame < 1)
        return Error{"stateAt= in the page's address wants a frame number from 1, got \"" + std::string(value) + "\""};
    return frame;
}

// The game's command line: the page's flags after the page's own content and save; a bot plays one bounded run.
std::vector<std::string> GameArguments(int argc, char **argv) {
    std::vector<std::string> arguments = {"game", "--content", "content", "--store", kSavePath};
    bool bot = false;
    for (int i = 1; i < argc; ++i) {
        if (const std::optional<int> values = PageFlagValues(argv[i])) {
            i += *values;
            continue;
        }
        arguments.emplace_back(argv[i]);
        bot = bot || std::string_view(argv[i]) == "--bot";
    }
    if (bot)
        arguments.insert(arguments.end(), {"--runs", "1", "--max-run-seconds", "1200"});
    return arguments;
}

int RunGame(int argc, char **argv) {
    std::vector<std::string> arguments = GameArguments(argc, argv);
    std::vector<char *> pointers;
    for (std::string &argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    Result<Options> options = ParseOptions(static_cast<int>(arguments.size()), pointers.data());
    if (!options) {
        Log::Error("web", options.Fault().message);
        WebPage_Fatal(options.Fault().message.c_str());
        return 2;
    }
    if (!options->bench.empty()) {
        benchApp = std::make_unique<BenchApp>(*options);
        if (!benchApp->Start())
            return 1;
        emscripten_set_main_loop(RunBenchFrame, 0, false);
        return 0;
    }
    Result<int> stateAt = ParseStateAt(argc, argv);
    if (!stateAt) {
        Log::Error("web", stateAt.Fault().message);
        WebPage_Fatal(stateAt.Fault().message.c_str());
        return 2;
    }
    gameApp = std::make_unique<GameApp>(*options, HasFlag(argc, argv, "--fast"), *stateAt);
    if (!gameApp->Start())
        return 1;
    emscripten_set_main_loop(RunGameFrame, 0, false);
    return 0;
}

} // namespace

extern "C" {
// Called by the page on visibilitychange: a hidden tab runs no frames.
EMSCRIPTEN_KEEPALIVE void WebPageHidden() {
    if (app)
        app->Hidden();
    if (gameApp)
        gameApp->Hidden();
}
EMSCRIPTEN_KEEPALIVE void WebPageShown() {
    if (app)
        app->Shown();
    if (gameApp)
        gameApp->Shown();
}
}

int main(int argc, char **argv) {
    Log::SetSink(LogToConsole);
    if (!HasFlag(argc, argv, "--selftest"))
        return RunGame(argc, argv);
    Result<WebOptions> options = ParseWebOptions(argc, argv);
    if (!options) {
        Log::Error("web", options.Fault().message);
        WebPage_Fatal(options.Fault().message.c_str());
        return 2;
    }
    app = std::make_unique<WebApp>(*options);
    if (!app->Start())
        return 1;
    // 0 frames a second: follow the display's refresh (requestAnimationFrame). main returns at once; the runtime
    // stays alive for the frames.
    emscripten_set_main_loop(RunFrame, 0, false);
    return 0;
}
