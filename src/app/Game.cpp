#include "app/Game.h"

#include "app/Bot.h"
#include "app/FramePacer.h"
#include "app/RunRecorder.h"
#include "app/StallWatch.h"
#include "platform/core/Log.h"
#include "platform/gl/Renderer.h"
#include "platform/graphics/SceneView.h"
#include "platform/services/LocalSocial.h"
#include "platform/services/OutboxAnalytics.h"
#include "platform/services/Services.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/Window.h"
#include "player/PlayerMovement.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// Set by SIGTERM or SIGINT: the game leaves its loop at the next frame and ends as if its window had closed.
volatile std::sig_atomic_t terminateRequested = 0;
extern "C" void OnTerminate(int) {
    terminateRequested = 1;
}

constexpr float kHeadlessFrame = 1.0f / 60.0f;
constexpr int kHeadlessWidth = 720;
constexpr int kHeadlessHeight = 1280;
constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 960;

// The frame-rate setting: the save keeps one of its choices under this key (0: no cap).
constexpr const char *kFrameRateKey = "FrameRateCap";
constexpr int kDefaultFrameRate = 60;
constexpr int kFrameRateChoices[] = {30, 60, 120, FramePacer::kUnlimited};

} // namespace

bool HasDisplay() {
#ifdef __EMSCRIPTEN__
    return true; // the page's canvas
#endif
    const char *x = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

Game::Game(const Options &options) : _options(options) {}

Game::~Game() {
    Services::SetAnalytics(nullptr);
    Services::SetSocial(nullptr);
    _bot.reset();
    _recorder.reset();
    _runtime.reset();
}

bool Game::WantsWindow() const {
    return !_options.headless && HasDisplay();
}

int Game::Start() {
    if (_options.verbose)
        Log::SetMinimumLevel(LogLevel::Debug);
    const std::string storePath = _options.storePath.empty() ? Store::DefaultPath() : _options.storePath;
    // Made first so that the engine hears the social client's hooks ahead of the UI's, as it always has.
    _analytics = std::make_unique<OutboxAnalytics>(OutboxAnalytics::PathNextTo(storePath));
    Result<SocialMode> socialMode = LocalSocial::ParseMode(_options.social);
    _social = std::make_unique<LocalSocial>(socialMode ? *socialMode : SocialMode::Ok);

    RuntimeOptions options;
    options.contentFolder = _options.contentDir;
    options.firstLevel = _options.level;
    options.store = RuntimeStore::File;
    options.storePath = storePath;
    options.seed = _options.seed;
    // Muted or headless, the sound device is never opened (on a machine without one that only makes noise).
    options.audio = WantsWindow() && !_options.mute ? RuntimeAudio::Device : RuntimeAudio::Silent;
    options.hooks = {_social.get()};
    options.sceneView = true;
    Runtime::Assembly assembled = Runtime::Assemble(options);
    if (!assembled.runtime) {
        Log::Error(assembled.fault.Tag(), assembled.fault.message);
        return assembled.fault.ExitStatus();
    }
    _runtime = std::move(assembled.runtime);
    Services::SetAnalytics(_analytics.get());
    Services::SetSocial(_social.get());
    SetUpRendering();
    Engine &engine = _runtime->GetEngine();
    if (_options.bot) {
        _bot = std::make_unique<Bot>(engine, *_runtime->Ui());
        _recorder = std::make_unique<RunRecorder>(engine, _options.maxRunSeconds, !_options.timelinePath.empty());
    }
    _progressOnTerminal = isatty(STDOUT_FILENO) != 0;
    engine.RequestLevel(_options.level);
    return 0;
}

void Game::SetUpRendering() {
    const bool wantsFrames = _options.screenshotEvery > 0.0f || _options.screenshotAt >= 0;
    if (wantsFrames) {
        if (_options.outDir.empty())
            _options.outDir = "screenshots";
        std::error_code error;
        std::filesystem::create_directories(_options.outDir, error);
        if (error)
            Log::Error("render", _options.outDir + ": cannot create the screenshot folder: " + error.message());
    }
    UiSystem &ui = *_runtime->Ui();
    if (WantsWindow()) {
        WindowOptions options;
        options.width = _options.width > 0 ? _options.width : kWindowWidth;
        options.height = _options.height > 0 ? _options.height : kWindowHeight;
#ifdef __EMSCRIPTEN__
        options.resizable = true; // the page's CSS sizes the canvas; SDL follows it
#endif
        Result<Window> window = Window::Create(options);
        if (window) {
            Result<void> drawing = _runtime->DrawInto(std::move(*window));
            if (drawing) {
                const glm::ivec2 size = _runtime->GetWindow()->DrawableSize();
                ui.SetScreenSize(size.x, size.y);
                return;
            }
            Log::Error("render", "the window has no usable GL context: " + drawing.Fault().message);
        } else {
            Log::Error("render", "no window could be opened: " + window.Fault().message);
        }
        Log::Warning("render", "running headless instead");
        _options.headless = true;
    }
    const int width = _options.width > 0 ? _options.width : kHeadlessWidth;
    const int height = _options.height > 0 ? _options.height : kHeadlessHeight;
    ui.SetScreenSize(width, height);
    if (!wantsFrames)
        return;
    if (Result<void> drawing = _runtime->DrawHeadless(width, height); !drawing)
        Log::Warning("render",
                     "no GL context for headless frames (" + drawing.Fault().message + "); running without frames");
}

int Game::Run() {
    std::signal(SIGTERM, OnTerminate);
    std::signal(SIGINT, OnTerminate);
    const int status = _runtime->GetWindow() ? RunWindow() : RunHeadless();
    if (_runtime->GetEngine().LoadFault())
        return 2;
    return status;
}

// One turn of the window loop: the window's events, then a frame unless the app is in the background. The desktop
// loop calls it in a while; a browser calls it from its frame callback, so it never waits.
WindowStep Game::StepWindow(float delta, bool draw) {
    Window &window = *_runtime->GetWindow();
    UiSystem &ui = *_runtime->Ui();
    if (window.QuitRequested() || _runtime->GetEngine().QuitRequested() || terminateRequested ||
        (_options.frames >= 0 && _windowFrames >= _options.frames))
        return WindowStep::Finished;
    for (const WindowEvent &event : window.PollEvents()) {
        switch (event.type) {
        case WindowEventType::Pointer: {
            const PointerInput::Source source = event.pointer.finger >= 0 ? event.pointer.finger : PointerInput::kMouse;
            const Vec2 at(event.pointer.x, event.pointer.y);
            if (event.pointer.phase == WindowPointerPhase::Down)
                ui.Input().Down(source, at);
            else if (event.pointer.phase == WindowPointerPhase::Move)
                ui.Input().Move(source, at);
            else
                ui.Input().Up(source, at);
            break;
        }
        case WindowEventType::Resized:
            ui.SetScreenSize(event.size.x, event.size.y);
            break;
        // A phone app is suspended in the background: no frames run, the game's own time scale is untouched.
        case WindowEventType::FocusLost:
            _focused = false;
            break;
        case WindowEventType::FocusGained:
            _focused = true;
            break;
        case WindowEventType::Quit:
            break;
        // S shows or hides the social service's own screens over the game.
        case WindowEventType::Key:
            if (event.key == 's' && _social)
                _social->ShowScreens(!_social->ScreensShown());
            break;
        }
    }
    if (!_focused)
        return WindowStep::Suspended;
    const double before = _runtime->GetEngine().GetTime().unscaledTime;
    _runtime->View()->SetRenderer(draw ? _runtime->GetRenderer() : nullptr);
    RunOneFrame(delta);
    ++_windowFrames;
    if (!draw)
        return RunsDone() ? WindowStep::Finished : WindowStep::Ran;
    TakeScreenshots(before);
    window.Present();
    return RunsDone() ? WindowStep::Finished : WindowStep::Ran;
}

int Game::EndWindow() {
    const int status = FinishRuns();
    PrintSummary();
    return _runtime->GetEngine().LoadFault() ? 2 : status;
}

int Game::FrameRateCap() const {
    if (_options.fps >= 0)
        return _options.fps;
    if (!_runtime->GetStore()->HasKey(kFrameRateKey))
        return kDefaultFrameRate;
    const int saved = _runtime->GetStore()->GetInt(kFrameRateKey);
    for (const int choice : kFrameRateChoices)
        if (saved == choice)
            return saved;
    Log::Warning("settings", std::string(kFrameRateKey) + " = " + std::to_string(saved) +
                                 " is not a frame-rate choice; capping at " + std::to_string(kDefaultFrameRate));
    return kDefaultFrameRate;
}

int Game::RunWindow() {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point at) {
        return std::chrono::duration<double>(at.time_since_epoch()).count();
    };
    FramePacer pacer(FrameRateCap());
    auto last = Clock::now();
    for (;;) {
        const auto now = Clock::now();
        const float delta = std::chrono::duration<float>(now - last).count();
        last = now;
        pacer.FrameStarted(seconds(now));
        const WindowStep step = StepWindow(delta);
        if (step == WindowStep::Finished)
            break;
        if (step == WindowStep::Suspended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            pacer.Restart();
            last = Clock::now();
            continue;
        }
        if (const double wait = pacer.FramePresented(seconds(Clock::now())); wait > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    return EndWindow();
}

std::string Game::ReportJson() const {
    return _recorder ? _recorder->ReportJson(_options.seed) : std::string();
}

bool Game::RunsDone() const {
    return _recorder && static_cast<int>(_recorder->Runs().size()) >= _options.runs;
}

void Game::RunOneFrame(float delta) {
    if (_bot)
        _bot->Act();
    const auto start = std::chrono::steady_clock::now();
    _runtime->GetEngine().RunFrame(delta);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (_recorder)
        _recorder->AfterFrame(ms);
}

int Game::FinishRuns() {
    if (!_recorder)
        return 0;
    // A run that began only because the last counted one ended is not part of the report.
    _recorder->Finish(static_cast<int>(_recorder->Runs().size()) < _options.runs);
    PrintProgress(true);
    if (!_options.reportPath.empty()) {
        std::ofstream out(_options.reportPath, std::ios::binary | std::ios::trunc);
        out << _recorder->ReportJson(_options.seed);
        if (!out) {
            Log::Error("report", _options.reportPath + ": cannot be written");
            return 1;
        }
    }
    if (!_options.timelinePath.empty())
        if (Result<void> written = _recorder->WriteTimeline(_options.timelinePath); !written) {
            Log::Error("report", written.Fault().message);
            return 1;
        }
    return 0;
}

void Game::PrintProgress(bool final) const {
    if (!_recorder)
        return;
    const RunRecord *run = _recorder->Current();
    const int done = static_cast<int>(_recorder->Runs().size());
    if (final) {
        for (std::size_t i = 0; i < _recorder->Runs().size(); ++i) {
            const RunRecord &r = _recorder->Runs()[i];
            std::printf("%srun %zu: level %d %s in %.0f s of game time, %d kills, %d money, player level %d\n",
                        i == 0 && _progressOnTerminal ? "\r\033[K" : "", i + 1, r.level, r.result.c_str(),
                        r.gameSeconds, r.kills, r.runMoney, r.playerLevel);
        }
        return;
    }
    if (!_progressOnTerminal || !run)
        return;
    std::printf("\r\033[Krun %d/%d: level %d, %.0f s, %d kills", done + 1, _options.runs, run->level, run->gameSeconds,
                run->kills);
    std::fflush(stdout);
}

int Game::RunHeadless() {
    Engine &engine = _runtime->GetEngine();
    int frames = 0;
    // Without a bot or a frame count the game would never end headless; one second then shows it runs.
    const int frameLimit = _options.frames >= 0 ? _options.frames : (_bot ? -1 : 60);
    // A bot run waits for results; one that can never come ends the program as bad content does.
    std::optional<StallWatch> stall;
    if (_bot)
        stall.emplace(engine);
    while (!engine.QuitRequested() && !terminateRequested && (frameLimit < 0 || frames < frameLimit) && !RunsDone()) {
        const double before = engine.GetTime().unscaledTime;
        // Headless, only the frames that are shot are drawn: the software renderer is the slow part.
        // In the default bot run every menu the bot meets is shot too.
        const bool menu = _bot && _options.defaultHeadlessBot && _bot->TakeMenuAppeared();
        if (Renderer *renderer = _runtime->GetRenderer())
            _runtime->View()->SetRenderer(menu || WillShoot(before + kHeadlessFrame) ? renderer : nullptr);
        RunOneFrame(kHeadlessFrame);
        ++frames;
        TakeScreenshots(before, menu);
        if (stall && _recorder) {
            stall->AfterFrame(_recorder->Runs().size());
            if (stall->Stalled()) {
                Log::Error("bot", stall->Describe());
                FinishRuns();
                PrintSummary();
                return 2;
            }
        }
        if (engine.GetTime().unscaledTime >= _nextProgress) {
            _nextProgress = engine.GetTime().unscaledTime + 1.0;
            PrintProgress(false);
        }
    }
    if (engine.LoadFault())
        return 2;
    const int status = FinishRuns();
    PrintSummary();
    return status;
}

bool Game::WillShoot(double unscaledAfter) const {
    const auto next = _runtime->GetEngine().GetTime().frameCount + 1;
    return (_options.screenshotAt >= 0 && next == _options.screenshotAt) ||
           (_options.screenshotEvery > 0.0f && unscaledAfter >= _nextScreenshot);
}

void Game::TakeScreenshots(double unscaledBefore, bool force) {
    Renderer *renderer = _runtime->GetRenderer();
    if (!renderer)
        return;
    const Engine &engine = _runtime->GetEngine();
    const double now = engine.GetTime().unscaledTime;
    const auto frame = engine.GetTime().frameCount;
    bool shoot = force || (_options.screenshotAt >= 0 && frame == _options.screenshotAt);
    if (_options.screenshotEvery > 0.0f && unscaledBefore <= _nextScreenshot && now >= _nextScreenshot) {
        shoot = true;
        _nextScreenshot += _options.screenshotEvery;
    }
    if (!shoot)
        return;
    char name[64];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame));
    const std::string path = _options.outDir + "/" + name;
    if (Result<void> written = renderer->WritePng(path); !written)
        Log::Error("render", written.Fault().message);
    else
        ++_screenshots;
}

namespace {

// FNV-1a over bytes: stable across builds and machines, which is all a fingerprint of a run needs.
struct Fingerprint {
    std::uint64_t value = 1469598103934665603ull;

    void Add(const void *data, std::size_t size) {
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
    void Add(const SceneObject &object) {
        Add(object.Name().data(), object.Name().size());
        const unsigned char active = object.ActiveInHierarchy() ? 1 : 0;
        Add(&active, 1);
        const Vec3 at = object.GetTransform().Position();
        Add(&at, sizeof at);
        for (std::size_t i = 0; i < object.ChildCount(); ++i)
            Add(*object.Child(i));
    }
};

} // namespace

std::string Game::StateDigest() const {
    const Engine &engine = _runtime->GetEngine();
    std::vector<SceneObject *> roots;
    engine.GetScene().Roots(roots);
    Fingerprint fingerprint;
    for (const SceneObject *root : roots)
        fingerprint.Add(*root);
    const Time &time = engine.GetTime();
    char text[160];
    std::snprintf(text, sizeof text, "frame %lld, %.6f s, %zu objects, scene %016llx",
                  static_cast<long long>(time.frameCount), time.gameTime, engine.GetScene().ObjectCount(),
                  static_cast<unsigned long long>(fingerprint.value));
    return text;
}

void Game::PrintSummary() const {
    const Engine &engine = _runtime->GetEngine();
    const Time &time = engine.GetTime();
    std::printf("level %d: %lld frames, %.2f s of game time, %zu objects\n", engine.LevelIndex(),
                static_cast<long long>(time.frameCount), time.gameTime, engine.GetScene().ObjectCount());
    if (const PlayerMovement *player = engine.GetScene().FindSingle<PlayerMovement>()) {
        const Vec3 at = player->GetTransform().Position();
        std::printf("player at %.2f %.2f %.2f\n", at.x, at.y, at.z);
    }
    if (_screenshots > 0) {
        std::error_code error;
        const auto folder = std::filesystem::absolute(_options.outDir, error);
        std::printf("%d screenshots in %s\n", _screenshots, (error ? _options.outDir : folder.string()).c_str());
    }
}
