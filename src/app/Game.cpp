/*
 * Takes a launch from its options to its exit status, in a window or headless, driven by a person,
 * a bot or a recorded replay. Start may first let a replay replace the options, then assembles the
 * runtime, picks a window or headless drawing, and attaches input, bot, recorder and replay
 * writer. Run then picks a loop, and each loop passes its frames through RunOneFrame, where
 * replayed events or the bot's actions enter ahead of the engine's step. _playback decides much
 * along the way: which store is used, whose events count and when the run ends. Start has to
 * return 0 before Run, StepWindow or EndWindow is called, since these use _runtime without testing
 * it.
 */
#include "app/Game.h"

#include "app/Bot.h"
#include "app/ContentHash.h"
#include "app/EngineInput.h"
#include "app/FramePacer.h"
#include "app/ProgramVersion.h"
#include "app/ReplayFolder.h"
#include "app/ReplayReader.h"
#include "app/ReplayWriter.h"
#include "app/RunRecorder.h"
#include "app/StallWatch.h"
#include "meta/GameSettings.h"
#include "meta/PauseMenu.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/gl/Renderer.h"
#include "platform/graphics/SceneView.h"
#include "platform/services/LocalSocial.h"
#include "platform/services/OutboxAnalytics.h"
#include "platform/services/Services.h"
#include "platform/services/Vibration.h"
#include "platform/store/StoreFile.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/Window.h"
#include "player/JoystickMovement.h"
#include "player/PlayerMovement.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// Set by SIGTERM or SIGINT: the game leaves its loop at the next frame and ends as if its window had closed.
volatile std::sig_atomic_t terminateRequested = 0;
// A signal can land in the middle of any code, so the handler does nothing but set a flag. The
// loops read it between frames, which lets the replay and the report be finished in the ordinary
// way.
extern "C" void OnTerminate(int) {
    terminateRequested = 1;
}

// Each headless frame outside a playback gets this same step, however long it took to compute, so
// the game's timing there does not depend on the machine's speed.
constexpr float kHeadlessFrame = 1.0f / 60.0f;
constexpr int kHeadlessWidth = 720;
constexpr int kHeadlessHeight = 1280;
constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 960;

// Ties the position in the settings' list to the pacer's own value: reordering or extending the
// choices so that the fourth is no longer the uncapped one stops the build here.
static_assert(GameSettings::kFrameRateChoices[3] == FramePacer::kUnlimited,
              "the settings' no-cap choice is the pacer's");

// The main button of whatever panel shows, in this order: what Return, Space or a pad's main button press.
const char *const kMainButtons[] = {"ResumeButton", "PlayButton", "NextButton", "RestartButton"};

// A person's frame times go to the engine in whole tenth-milliseconds (the rest carried to the next frame), which
// keeps replays small: ReplayCodec writes such a time as a small difference.
constexpr double kDeltaTicksPerSecond = 10000.0;

// The values the save holds as the launch begins, read as the store will read them, for the replay's header. A
// save that cannot be opened gives none here; the store's own opening then says why.
std::vector<StoreRow> StartValues(const std::string &storePath) {
    // Has to run before the runtime is assembled, because Start may write default settings into
    // the store after that and the header would then hold those instead of what the launch found.
    Result<StoreFile> file = StoreFile::Open(storePath);
    if (!file)
        return {};
    std::vector<StoreRow> rows = file->TakeLoadedRows();
    // Sorted by key, so the header's rows do not depend on the order in which the file gave them.
    std::sort(rows.begin(), rows.end(), [](const StoreRow &a, const StoreRow &b) { return a.key < b.key; });
    return rows;
}

// A folder of its own for a playback's save, so that the player's real save is never touched.
Result<std::string> MakePlaybackFolder() {
    // The process id keeps two programs apart and the counter keeps two playbacks in one program
    // apart: process 4242 gets arena-replay-4242-1 first and arena-replay-4242-2 next.
    static std::atomic<int> made{0};
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) /
                                         ("arena-replay-" + std::to_string(getpid()) + "-" + std::to_string(++made));
    std::filesystem::create_directories(folder, error);
    if (error)
        return Error{folder.string() + ": cannot make a folder for the replay's save: " + error.message()};
    return folder.string();
}

} // namespace

bool HasDisplay() {
#ifdef __EMSCRIPTEN__
    return true; // the page's canvas
#endif
    // A variable that is set but empty counts as no display. One usable variable of the two is
    // enough.
    const char *x = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

Game::Game(const Options &options) : _options(options) {}

// The order matters. The global services are cleared while the objects they point to still exist;
// the bot and the recorder, which were given the engine, go before the runtime that owns it; the
// social client goes after the runtime, which was given it as a hook. The playback's folder is
// removed last, once the runtime that was given a store path inside it is gone, and a failure to
// remove it is ignored.
Game::~Game() {
    Services::SetAnalytics(nullptr);
    Services::SetSocial(nullptr);
    _bot.reset();
    _recorder.reset();
    _replayOut.reset();
    _runtime.reset();
    _social.reset();
    _analytics.reset();
    if (!_playbackFolder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(_playbackFolder, error);
    }
}

bool Game::WantsWindow() const {
    return !_options.headless && HasDisplay();
}

// Returns 0 when the game is ready to run, otherwise the exit status for the program. The steps
// build on each other: the replay rewrites the options that all later steps read, the bot needs
// the input, and the recording's header needs both the recorder and the final screen size.
int Game::Start() {
    if (_options.verbose)
        Log::SetMinimumLevel(LogLevel::Debug);
    // Done ahead of everything that reads the options, because a replay replaces the seed, level,
    // size and social mode and sets the folder that the store path below is built from.
    if (!_options.replayPath.empty())
        if (const int status = LoadReplay(); status != 0)
            return status;
    const std::string storePath = _playback                    ? _playbackFolder + "/save.db"
                                  : _options.storePath.empty() ? Store::DefaultPath()
                                                               : _options.storePath;
    if (!_playback)
        _startValues = StartValues(storePath);
    // Made first so that the engine hears the social client's hooks ahead of the UI's, as it always has.
    _analytics = std::make_unique<OutboxAnalytics>(OutboxAnalytics::PathNextTo(storePath));
    // A mode that cannot be parsed is not an error here; the launch goes on with SocialMode::Ok.
    Result<SocialMode> socialMode = LocalSocial::ParseMode(_options.social);
    _social = std::make_unique<LocalSocial>(socialMode ? *socialMode : SocialMode::Ok);

    RuntimeOptions options;
    options.contentFolder = _options.contentDir;
    options.firstLevel = _options.level;
    options.store = _playback ? RuntimeStore::Temporary : RuntimeStore::File;
    options.storePath = storePath;
    options.seed = _options.seed;
    // Muted or headless, the sound device is never opened (on a machine without one that only makes noise).
    options.audio = WantsWindow() && !_options.mute ? RuntimeAudio::Device : RuntimeAudio::Silent;
    options.deviceVibration = WantsWindow();
    options.hooks = {_social.get()};
    options.sceneView = true;
    Runtime::Assembly assembled = Runtime::Assemble(options);
    // The fault carries its own exit status, so the reason for a failed assembly reaches the
    // caller of the program unchanged.
    if (!assembled.runtime) {
        Log::Error(assembled.fault.Tag(), assembled.fault.message);
        return assembled.fault.ExitStatus();
    }
    _runtime = std::move(assembled.runtime);
    // A muted session leaves the player's settings as they are, even on a first launch.
    if (!_options.mute)
        GameSettings::WriteDefaults(*_runtime->GetStore());
    if (Audio *audio = _runtime->GetAudio())
        GameSettings::ApplyTo(*_runtime->GetStore(), *audio);
    if (Vibration *vibration = _runtime->GetVibration())
        GameSettings::ApplyTo(*_runtime->GetStore(), *vibration);
    Services::SetAnalytics(_analytics.get());
    Services::SetSocial(_social.get());
    // The recorded values are written after the defaults above, so where both hold the same key
    // the recorded one stands. Each row goes back with the kind it was saved as, integer or float.
    if (_playback) {
        Store &store = *_runtime->GetStore();
        for (const StoreRow &row : _playback->header.store) {
            if (row.value.kind == StoreKind::Int)
                store.SetInt(row.key, row.value.intValue);
            else
                store.SetFloat(row.key, row.value.floatValue);
        }
    }
    if (!SetUpRendering())
        return 1;
    Engine &engine = _runtime->GetEngine();
    UiSystem &ui = *_runtime->Ui();
    // SetUpRendering may have taken the size of the real window. The recorded pointer positions
    // belong to the recorded screen, so the layout has to go back to that size for taps to land on
    // the same buttons.
    if (_playback)
        ui.SetScreenSize(_playback->header.width, _playback->header.height);
    // Key, key-up and stick events come back through this callback to OnKeyEvent. The bot and
    // StartRecording below both use _input, so it has to exist before them.
    _input = std::make_unique<EngineInput>(ui, [this](const InputEvent &event) { OnKeyEvent(event); });
    if (_options.bot)
        _bot = std::make_unique<Bot>(engine, ui, *_input);
    // A person's launch is reported too when asked; a playback always is, to set beside the recorded run's report.
    if (_options.bot || _playback || !_options.reportPath.empty()) {
        _recorder = std::make_unique<RunRecorder>(engine, _options.maxRunSeconds, !_options.timelinePath.empty());
        Result<std::string> content = ContentHash(_options.contentDir);
        _contentHash = content ? *content : std::string("(unreadable)");
    }
    // Comes after the bot and recorder are made, since the header asks for the run limit and the
    // run length, and both depend on whether those exist. A playback is not recorded again.
    if (!_playback)
        StartRecording(storePath);
    _progressOnTerminal = isatty(STDOUT_FILENO) != 0;
    engine.RequestLevel(_options.level);
    return 0;
}

// Returns false only when screenshots are wanted and their folder cannot be used. A missing window
// or GL context is no failure: the game goes on headless, if need be without frames.
bool Game::SetUpRendering() {
    const bool wantsFrames = _options.screenshotEvery > 0.0f || _options.screenshotAt >= 0;
    if (wantsFrames) {
        if (_options.outDir.empty())
            _options.outDir = "screenshots";
        std::error_code error;
        std::filesystem::create_directories(_options.outDir, error);
        if (error) {
            Log::Error("render", _options.outDir + ": cannot create the screenshot folder: " + error.message() +
                                     "; pass --out with a folder that can be written");
            return false;
        }
        // Creating a folder that already exists succeeds even when it is read-only, so permission
        // is tested apart from that. Adding files to a folder takes both the write and the search
        // permission.
        if (::access(_options.outDir.c_str(), W_OK | X_OK) != 0) {
            // Copied at once, because building the message or logging it may change errno.
            const int reason = errno;
            Log::Error("render", _options.outDir + ": the screenshot folder cannot be written: " +
                                     std::generic_category().message(reason) +
                                     "; pass --out with a folder that can be written");
            return false;
        }
    }
    UiSystem &ui = *_runtime->Ui();
    // The size given to the UI is the one the window really got in drawable pixels, which can
    // differ from the size asked for.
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
                return true;
            }
            Log::Error("render", "the window has no usable GL context: " + drawing.Fault().message);
        } else {
            Log::Error("render", "no window could be opened: " + window.Fault().message);
        }
        Log::Warning("render", "running headless instead");
        // From here on WantsWindow answers false, and the code below sets up the headless size as
        // if --headless had been asked for.
        _options.headless = true;
    }
    const int width = _options.width > 0 ? _options.width : kHeadlessWidth;
    const int height = _options.height > 0 ? _options.height : kHeadlessHeight;
    ui.SetScreenSize(width, height);
    // Without screenshots nobody would see a frame, so no GL context is made at all. RunHeadless
    // and TakeScreenshots both test for a null renderer.
    if (!wantsFrames)
        return true;
    if (Result<void> drawing = _runtime->DrawHeadless(width, height); !drawing)
        Log::Warning("render",
                     "no GL context for headless frames (" + drawing.Fault().message + "); running without frames");
    return true;
}

// Returns 0 on success, 2 when the replay cannot be read or was made by another program version or
// on other content, and 1 when no folder can be made for its save. On success the options are
// overwritten, so the rest of Start sets up the recorded launch.
int Game::LoadReplay() {
    Result<Replay> read = ReplayReader::Read(_options.replayPath);
    if (!read) {
        Log::Error("replay", read.Fault().message);
        return 2;
    }
    const ReplayHeader &header = read->header;
    Result<std::string> content = ContentHash(_options.contentDir);
    // Content that cannot be hashed gets this fixed text, which is then compared like any hash: it
    // differs from a recorded real hash and so stops the playback unless --replay-anyway is given.
    const std::string contentHash = content ? *content : std::string("(unreadable)");
    if (header.programVersion != ProgramVersion() || header.contentHash != contentHash) {
        const std::string message = _options.replayPath + ": recorded by program " + header.programVersion +
                                    " on content " + header.contentHash + "; this is program " + ProgramVersion() +
                                    " on content " + contentHash;
        if (!_options.replayAnyway) {
            Log::Error("replay", message + " (--replay-anyway plays it all the same; the run may go another way)");
            return 2;
        }
        Log::Warning("replay", message + "; playing it anyway, the run may go another way");
    }
    Result<std::string> folder = MakePlaybackFolder();
    if (!folder) {
        Log::Error("replay", folder.Fault().message);
        return 1;
    }
    _playbackFolder = *folder;
    // The launch as it was recorded; the replay's events stand in for the bot or the person.
    _options.seed = header.seed;
    _options.level = header.level;
    _options.maxRunSeconds = header.maxRunSeconds;
    _options.social = header.social;
    _options.width = header.width;
    _options.height = header.height;
    _options.bot = false;
    // Must stay the last step: header refers into the replay that is moved away here, so its
    // values are copied into the options first.
    _playback = std::move(*read);
    return 0;
}

// Recording is a side job of the launch: when no path can be found or the writer fails, the game
// still starts, only without a replay.
void Game::StartRecording(const std::string &storePath) {
    std::string path = _options.recordPath;
    const std::string folder = ReplayFolder::NextTo(storePath);
    if (path.empty()) {
        Result<std::string> made = ReplayFolder::NewPath(folder);
        if (!made) {
            Log::Warning("replay", made.Fault().message + "; this run is not recorded");
            return;
        }
        path = *made;
    }
    ReplayHeader header;
    header.programVersion = ProgramVersion();
    Result<std::string> content = ContentHash(_options.contentDir);
    header.contentHash = content ? *content : std::string("(unreadable)");
    header.seed = _options.seed;
    header.level = _options.level;
    // For a person's launch this is 0, meaning no limit. Playback later takes its limit from this
    // field and not from its own options.
    header.runs = RunLimit();
    header.maxRunSeconds = _recorder ? _options.maxRunSeconds : 0.0f;
    header.social = _options.social;
    // The screen as it was really set up, not the size in the options, which may be unset or may
    // not have been granted by the window.
    const Vec2 screen = UiSystem::ScreenSize();
    header.width = static_cast<int>(screen.x);
    header.height = static_cast<int>(screen.y);
    // Moved rather than copied, so _startValues must not be read after this.
    header.store = std::move(_startValues);
    _replayOut = std::make_unique<ReplayWriter>(path, header);
    // A failed writer is dropped, so a null _replayOut is the sign elsewhere that nothing is
    // recorded. Old replays are pruned only when the path was picked automatically; with
    // --record-style paths given by the caller the folder is left alone.
    if (_replayOut->Failed())
        _replayOut.reset();
    else if (_options.recordPath.empty())
        ReplayFolder::Prune(folder);
    _input->RecordInto(_replayOut.get());
}

std::string Game::ReplayPath() const {
    return _replayOut ? _replayOut->Path() : std::string();
}

// Live and replayed events both arrive here, so a replay steers and pauses through the same code
// as the run it recorded. The kinds not listed, such as a resize, are ignored here.
void Game::OnKeyEvent(const InputEvent &event) {
    switch (event.kind) {
    case InputKind::Key:
        if (event.key == kKeyForeground)
            PauseRunUnderWay();
        else
            PressKey(event.key);
        break;
    case InputKind::KeyUp:
        // Lets go of everything at once, as when the window loses focus. The joystick is told
        // right away, or the player would keep walking in the last direction.
        if (event.key == kAllKeys) {
            _steering.Clear();
            SteerFromKeys();
        } else if (_steering.Release(event.key)) {
            SteerFromKeys();
        }
        break;
    case InputKind::Stick:
        _steering.SetStick(event.position);
        SteerFromKeys();
        break;
    default:
        break;
    }
}

// Zero means no limit. A person's launch can have a recorder for its report and still gets 0, so
// counting runs does not end it. A playback has no bot, which is why its limit is read from the
// header.
int Game::RunLimit() const {
    if (_playback)
        return _playback->header.runs;
    return _bot ? _options.runs : 0;
}

// Rounds a frame time to whole ticks and keeps the error for the next call, so the sum stays true
// to the clock. Two frames of 0.01667 s: the first is 166.7 ticks, gives 0.0167 and carries
// -0.00003; the second is then 166.4 ticks, gives 0.0166 and carries 0.00004.
float Game::PersonDelta(float delta) {
    const double wanted = static_cast<double>(delta) + _deltaCarry;
    // The carry can be slightly negative, so a very short frame might round below zero; the engine
    // is given 0 then and the debt stays in the carry.
    const double ticks = std::max(0.0, std::round(wanted * kDeltaTicksPerSecond));
    const float given = static_cast<float>(ticks / kDeltaTicksPerSecond);
    _deltaCarry = wanted - static_cast<double>(given);
    return given;
}

// The loop is chosen by whether a window exists, not by the options, since opening one may have
// failed. A level that could not be loaded turns whatever status the loop gave into 2.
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
    // Tested before the frame, so a frame limit of 0 runs none and a replay without frames is not
    // read past its end. A negative limit means no limit.
    if (window.QuitRequested() || _runtime->GetEngine().QuitRequested() || terminateRequested ||
        (_options.frames >= 0 && _windowFrames >= _options.frames) || (_playback && RunsDone()))
        return WindowStep::Finished;
    for (const WindowEvent &event : window.PollEvents()) {
        // A playback's pointer, keys and sizes come from the replay; the window's own only end or pause it.
        const bool played = _playback && event.type != WindowEventType::Quit &&
                            event.type != WindowEventType::FocusLost && event.type != WindowEventType::FocusGained;
        if (played)
            continue;
        switch (event.type) {
        case WindowEventType::Pointer: {
            // Fingers keep their own number as the source, so several touches stay apart; a
            // negative number stands for the mouse.
            const PointerInput::Source source = event.pointer.finger >= 0 ? event.pointer.finger : PointerInput::kMouse;
            const Vec2 at(event.pointer.x, event.pointer.y);
            if (event.pointer.phase == WindowPointerPhase::Down)
                _input->Down(source, at);
            else if (event.pointer.phase == WindowPointerPhase::Move)
                _input->Move(source, at);
            else
                _input->Up(source, at);
            break;
        }
        case WindowEventType::Resized: {
            InputEvent resized;
            resized.kind = InputKind::Resize;
            resized.width = event.size.x;
            resized.height = event.size.y;
            _input->Push(resized);
            break;
        }
        // A phone app is suspended in the background: no frames run, the game's own time scale is untouched; coming
        // back, a run under way waits in the pause panel rather than dropping the player into the fight. Both go
        // through the input, so a replay lets go of the keys and pauses where the run did.
        case WindowEventType::FocusLost:
            _focused = false;
            if (!_playback)
                _input->Push(InputEvent::KeyChange(InputKind::KeyUp, kAllKeys));
            break;
        case WindowEventType::FocusGained:
            _focused = true;
            ReturnedToForeground();
            break;
        // Nothing is done with the event itself: the QuitRequested test at the top decides when
        // the loop ends.
        case WindowEventType::Quit:
            break;
        case WindowEventType::Key:
            _input->Push(InputEvent::KeyChange(InputKind::Key, event.key));
            break;
        case WindowEventType::KeyReleased:
            _input->Push(InputEvent::KeyChange(InputKind::KeyUp, event.key));
            break;
        case WindowEventType::Stick: {
            InputEvent stick;
            stick.kind = InputKind::Stick;
            stick.position = event.stick;
            _input->Push(stick);
            break;
        }
        }
    }
    if (!_focused)
        return WindowStep::Suspended;
    // Kept from before the frame, because TakeScreenshots needs both ends of the frame to see
    // whether a shot's time fell inside it.
    const double before = _runtime->GetEngine().GetTime().unscaledTime;
    // With draw false the frame is still simulated in full, but without a renderer, and it is
    // neither shot nor presented.
    _runtime->View()->SetRenderer(draw ? _runtime->GetRenderer() : nullptr);
    // Only a delta measured for a person is rounded; the bot gets it as it is. In a playback the
    // value does not matter, as RunOneFrame puts the recorded one in its place.
    RunOneFrame(_bot ? delta : PersonDelta(delta));
    ++_windowFrames;
    if (!draw)
        return RunsDone() ? WindowStep::Finished : WindowStep::Ran;
    TakeScreenshots(before);
    window.Present();
    return RunsDone() ? WindowStep::Finished : WindowStep::Ran;
}

void Game::PressKey(int key) {
    // Steering is asked first, so a key it takes does nothing else, and the switch below sees only
    // the rest.
    if (_steering.Press(key)) {
        SteerFromKeys();
        return;
    }
    switch (key) {
    // O shows or hides the social service's own screens over the game.
    case 'o':
        if (_social)
            _social->ShowScreens(!_social->ScreensShown());
        return;
    case kKeyEscape:
    case 'p':
    case kKeyPadStart:
        // A scene without a pause menu gives null, and the key then does nothing.
        if (PauseMenu *pause = _runtime->GetEngine().GetScene().FindSingle<PauseMenu>())
            pause->TogglePause();
        return;
    case kKeyReturn:
    case ' ':
    case kKeyPadConfirm:
        PressMainButton();
        return;
    default:
        return;
    }
}

// Sends the whole current direction each time rather than a change, so it can be called after any
// press, release or stick move. With no joystick in the scene the direction stays in _steering.
void Game::SteerFromKeys() {
    if (JoystickMovement *joystick = _runtime->GetEngine().GetScene().FindSingle<JoystickMovement>())
        joystick->SteerTowards(_steering.Direction());
}

// A tap on the button, as a finger would make it, so the button's own rules (and its sound) apply.
void Game::PressMainButton() {
    // The outer loop runs over the names, so their order decides and not the order in the scene:
    // with a ResumeButton and a RestartButton both reachable, only ResumeButton is pressed.
    UiSystem &ui = *_runtime->Ui();
    _runtime->GetEngine().GetScene().FindAll(_buttons);
    for (const char *operation : kMainButtons)
        for (UiButton *button : _buttons) {
            const UiRect *rect = button->Object().Get<UiRect>();
            if (!button->interactable || button->operation != operation || !rect)
                continue;
            const Vec2 at = rect->ScreenRect().Center();
            // The topmost element at the button's centre has to be the button itself. One that
            // lies under another panel is passed over, just as a finger could not reach it.
            if (ui.ElementAt(at) != &button->Object())
                continue;
            ui.Input().Down(PointerInput::kMouse, at);
            ui.Input().Up(PointerInput::kMouse, at);
            return;
        }
}

void Game::ReturnedToForeground() {
    // The pause is sent as a key event instead of being made directly, so it is recorded at its
    // place among the frame's input. A playback brings its own such event, and a second one here
    // would pause it where the run did not.
    if (_input && !_playback)
        _input->Push(InputEvent::KeyChange(InputKind::Key, kKeyForeground));
}

void Game::PauseRunUnderWay() {
    if (!_runtime)
        return;
    if (PauseMenu *pause = _runtime->GetEngine().GetScene().FindSingle<PauseMenu>())
        pause->Pause();
}

// The runs are finished before the summary, because that closes the replay whose path the summary
// prints.
int Game::EndWindow() {
    const int status = FinishRuns();
    PrintSummary();
    return _runtime->GetEngine().LoadFault() ? 2 : status;
}

// A cap from the command line wins, 0 included, since only a negative value means unset. RunWindow
// calls this once and later asks GameSettings directly, so a bad stored value is warned about once
// and not on every frame.
int Game::FrameRateCap() const {
    if (_options.fps >= 0)
        return _options.fps;
    const Store &store = *_runtime->GetStore();
    if (store.HasKey(GameSettings::kFrameRateKey) &&
        !GameSettings::IsFrameRateChoice(store.GetInt(GameSettings::kFrameRateKey)))
        Log::Warning("settings", std::string(GameSettings::kFrameRateKey) + " = " +
                                     std::to_string(store.GetInt(GameSettings::kFrameRateKey)) +
                                     " is not a frame-rate choice; capping at " +
                                     std::to_string(GameSettings::kDefaultFrameRate));
    return GameSettings::FrameRate(store);
}

int Game::RunWindow() {
    if (_playback)
        return RunWindowPlayback();
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point at) {
        return std::chrono::duration<double>(at.time_since_epoch()).count();
    };
    FramePacer pacer(FrameRateCap());
    auto last = Clock::now();
    for (;;) {
        const auto now = Clock::now();
        // Measured from one frame's start to the next, so it includes the pacer's wait, and the
        // game's time keeps up with the clock at any cap.
        const float delta = std::chrono::duration<float>(now - last).count();
        last = now;
        // A frame rate picked in the settings applies at once, unless the command line set one.
        if (_options.fps < 0)
            if (const int cap = GameSettings::FrameRate(*_runtime->GetStore()); cap != pacer.Cap())
                pacer = FramePacer(cap);
        pacer.FrameStarted(seconds(now));
        const WindowStep step = StepWindow(delta);
        if (step == WindowStep::Finished)
            break;
        // Events are still polled about twenty times a second while in the background. Resetting
        // both the pacer and last keeps the time away from reaching the game as one huge frame.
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

// A replay in the window: each frame when its recorded time has passed (divided by --speed), whatever the display.
int Game::RunWindowPlayback() {
    using Clock = std::chrono::steady_clock;
    // Deadlines are counted from one start time and not from the previous frame, so late wake-ups
    // do not add up. Two frames of 0.02 s at speed 2 are due 0.01 s and 0.02 s after the start.
    auto start = Clock::now();
    double due = 0.0;
    for (;;) {
        const WindowStep step = StepWindow(0.0f);
        if (step == WindowStep::Finished)
            break;
        if (step == WindowStep::Suspended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Moves the start so that the replay's position is now: with 12 s already due, the
            // start becomes 12 s ago and the next frame waits only for its own time. Otherwise the
            // replay would race to catch up after a pause.
            start = Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(due));
            continue;
        }
        // StepWindow has already moved on to the next frame, hence the minus one. The speed
        // changes only the waiting; the engine still gets the recorded delta, so the run goes the
        // same way at any speed.
        due += _playback->frames[_playbackFrame - 1].delta / _options.replaySpeed;
        std::this_thread::sleep_until(start +
                                      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(due)));
    }
    return EndWindow();
}

std::string Game::ReportJson() const {
    return _recorder ? _recorder->ReportJson(_options.seed, ProgramVersion(), _contentHash) : std::string();
}

// A playback ends when its frames run out, or earlier when the recorded number of runs is
// complete. Without a recorder or with a limit of 0, counting runs does not end anything.
bool Game::RunsDone() const {
    if (_playback && _playbackFrame >= _playback->frames.size())
        return true;
    const int limit = RunLimit();
    return _recorder && limit > 0 && static_cast<int>(_recorder->Runs().size()) >= limit;
}

// The one place where the engine is stepped. Input comes first, then the replay's frame is closed,
// then the engine runs, so the recorded delta sits with the very events that the step will see.
void Game::RunOneFrame(float delta) {
    if (_playback) {
        // There is no bounds check here: the loops must have found RunsDone false first, which
        // they do before each step.
        const ReplayFrame &frame = _playback->frames[_playbackFrame++];
        for (std::uint32_t i = 0; i < frame.eventCount; ++i)
            _input->Push(_playback->events[frame.firstEvent + i]);
        delta = frame.delta;
    } else if (_bot) {
        _bot->Act();
    }
    if (_replayOut)
        _replayOut->EndFrame(delta);
    // Only the engine's step is timed, so input, presenting and the pacer's sleep do not count in
    // the recorder's frame times.
    const auto start = std::chrono::steady_clock::now();
    _runtime->GetEngine().RunFrame(delta);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (_recorder)
        _recorder->AfterFrame(ms);
}

// The replay is finished even when there is no recorder, as in a person's plain launch. Returns 1
// when the report or the timeline cannot be written.
int Game::FinishRuns() {
    if (_replayOut)
        _replayOut->Finish();
    if (!_recorder)
        return 0;
    // A run that began only because the last counted one ended is not part of the report.
    const int limit = RunLimit();
    // True asks for the run still under way to be kept. With a limit of 3 and 2 runs done it is
    // kept; with 3 done it is not; with no limit it is.
    _recorder->Finish(limit == 0 || static_cast<int>(_recorder->Runs().size()) < limit);
    PrintProgress(true);
    if (!_options.reportPath.empty()) {
        std::ofstream out(_options.reportPath, std::ios::binary | std::ios::trunc);
        out << ReportJson();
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

// The final form prints one line per finished run and works in a pipe as well. The live form
// rewrites a single line and so is left out when the output is not a terminal.
void Game::PrintProgress(bool final) const {
    if (!_recorder)
        return;
    const RunRecord *run = _recorder->Current();
    const int done = static_cast<int>(_recorder->Runs().size());
    if (final) {
        // The first line clears what the live line left behind, otherwise the end of a longer
        // progress text would show after it.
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
    // The run shown is the one under way, so with 2 of 5 done it reads run 3/5. There is no
    // newline, which is why the output has to be flushed by hand.
    std::printf("\r\033[Krun %d/%d: level %d, %.0f s, %d kills", done + 1, _options.runs, run->level, run->gameSeconds,
                run->kills);
    std::fflush(stdout);
}

// Runs frames as fast as they can be computed, with no pacing. It ends on a quit, a signal, the
// frame limit or completed runs, and gives status 2 for a stall or a level that cannot load, and 1
// for a report, screenshot or save that could not be written.
int Game::RunHeadless() {
    Engine &engine = _runtime->GetEngine();
    int frames = 0;
    // Without a bot or a frame count the game would never end headless; one second then shows it runs.
    const int frameLimit = _options.frames >= 0 ? _options.frames : (_bot || _playback ? -1 : 60);
    // A bot run waits for results; one that can never come ends the program as bad content does.
    std::optional<StallWatch> stall;
    if (_bot)
        stall.emplace(engine);
    while (!engine.QuitRequested() && !terminateRequested && (frameLimit < 0 || frames < frameLimit) && !RunsDone()) {
        const double before = engine.GetTime().unscaledTime;
        // Headless, only the frames that are shot are drawn: the software renderer is the slow part.
        // In the default bot run every menu the bot meets is shot too.
        const bool menu = _bot && _options.defaultHeadlessBot && _bot->TakeMenuAppeared();
        // Whether to draw has to be settled before the frame, because drawing is part of the
        // engine's step, while the shot is taken after it. Hence the guess at the time the frame
        // will end.
        if (Renderer *renderer = _runtime->GetRenderer())
            _runtime->View()->SetRenderer(menu || WillShoot(before + kHeadlessFrame) ? renderer : nullptr);
        RunOneFrame(kHeadlessFrame);
        ++frames;
        TakeScreenshots(before, menu);
        if (stall && _recorder) {
            stall->AfterFrame(_recorder->Runs().size());
            if (stall->Stalled()) {
                Log::Error("bot", stall->Describe());
                // A stalled bot still leaves its replay, report and summary behind; the status
                // stays 2 whatever FinishRuns says.
                FinishRuns();
                PrintSummary();
                return 2;
            }
        }
        // Paced by the engine's unscaled time and not the wall clock: at 60 frames a second of
        // game time this is about one line in 60 frames, however fast they run.
        if (engine.GetTime().unscaledTime >= _nextProgress) {
            _nextProgress = engine.GetTime().unscaledTime + 1.0;
            PrintProgress(false);
        }
    }
    if (engine.LoadFault())
        return 2;
    int status = FinishRuns();
    PrintSummary();
    if (_failedScreenshots > 0) {
        Log::Error("render", std::to_string(_failedScreenshots) + " of " +
                                 std::to_string(_failedScreenshots + _screenshots) +
                                 " screenshots could not be written to " + _options.outDir);
        status = 1;
    }
    if (CheckProgressSaved() != 0)
        status = 1;
    return status;
}

// Gives 1 only when changes are still uncommitted and one more commit fails too; a missing store
// counts as nothing to save.
int Game::CheckProgressSaved() {
    Store *store = _runtime->GetStore();
    if (!store || !store->HasUncommittedChanges())
        return 0;
    // One last try: the disk may have room again.
    if (store->Commit())
        return 0;
    Log::Error("store", "the run ended with progress that could not be saved to " + store->Path() +
                            "; it is lost, so the run ends with status 1");
    return 1;
}

bool Game::WillShoot(double unscaledAfter) const {
    // Asked before the frame, so it looks one frame ahead: for a shot at frame 10 it answers true
    // while the count is still 9, and TakeScreenshots then finds 10.
    const auto next = _runtime->GetEngine().GetTime().frameCount + 1;
    return (_options.screenshotAt >= 0 && next == _options.screenshotAt) ||
           (_options.screenshotEvery > 0.0f && unscaledAfter >= _nextScreenshot);
}

// Called after the frame with the time from before it. The force flag adds a shot that neither
// option asked for, as RunHeadless does for a menu.
void Game::TakeScreenshots(double unscaledBefore, bool force) {
    Renderer *renderer = _runtime->GetRenderer();
    if (!renderer)
        return;
    const Engine &engine = _runtime->GetEngine();
    const double now = engine.GetTime().unscaledTime;
    const auto frame = engine.GetTime().frameCount;
    bool shoot = force || (_options.screenshotAt >= 0 && frame == _options.screenshotAt);
    // Shoots on the frame that crosses the mark: with the mark at 0.5 s and a shot every 0.5 s,
    // the frame from 0.49 to 0.507 s is shot and the mark moves to 1.0 s.
    if (_options.screenshotEvery > 0.0f && unscaledBefore <= _nextScreenshot && now >= _nextScreenshot) {
        shoot = true;
        _nextScreenshot += _options.screenshotEvery;
    }
    if (!shoot)
        return;
    char name[64];
    // Padded with zeros so that the files sort by frame: frame 42 becomes frame-000042.png.
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame));
    const std::string path = _options.outDir + "/" + name;
    if (Result<void> written = renderer->WritePng(path); !written) {
        // Said once: a full disk would otherwise repeat it for every frame shot.
        if (_failedScreenshots++ == 0)
            Log::Error("render", written.Fault().message);
    } else {
        ++_screenshots;
    }
}

namespace {

// FNV-1a over bytes: stable across builds and machines, which is all a fingerprint of a run needs.
struct Fingerprint {
    std::uint64_t value = 1469598103934665603ull;

    // Each byte is mixed in before the multiplication, so the order of the bytes counts as well as
    // their values. Several calls in a row give the same result as one call over the joined bytes.
    void Add(const void *data, std::size_t size) {
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
    // Takes in an object's name, active state and position, then its children in their order, so
    // moving a child among its siblings changes the result too. Other state, such as a component's
    // own fields, is not covered.
    void Add(const SceneObject &object) {
        Add(object.Name().data(), object.Name().size());
        const unsigned char active = object.ActiveInHierarchy() ? 1 : 0;
        Add(&active, 1);
        const Vec3 at = object.GetTransform().Position();
        // The raw bytes of the position go in, with no rounding, so even the smallest drift
        // between two runs shows.
        Add(&at, sizeof at);
        for (std::size_t i = 0; i < object.ChildCount(); ++i)
            Add(*object.Child(i));
    }
};

} // namespace

// A short text for comparing two runs: equal frame count, game time, object count and scene
// fingerprint give equal text. The roots are hashed in the order the scene lists them, so that
// order has to be the same in both runs.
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
    // Not every scene needs to hold a player; the line is left out when none is found.
    if (const PlayerMovement *player = engine.GetScene().FindSingle<PlayerMovement>()) {
        const Vec3 at = player->GetTransform().Position();
        std::printf("player at %.2f %.2f %.2f\n", at.x, at.y, at.z);
    }
    if (_replayOut && !_replayOut->Failed())
        std::printf("replay of this launch in %s\n", _replayOut->Path().c_str());
    if (_screenshots > 0) {
        std::error_code error;
        // Only for show: when the full path cannot be worked out, the folder is printed as it was
        // given.
        const auto folder = std::filesystem::absolute(_options.outDir, error);
        std::printf("%d screenshots in %s\n", _screenshots, (error ? _options.outDir : folder.string()).c_str());
    }
}
