#pragma once
// One run of the program: the engine as platform/runtime puts it together (everything: the save, sound, physics,
// UI and drawing, in a window or headless), with the app's own services, bot and run recorder on it; then frames
// until the game ends.

#include "app/KeyboardSteering.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "platform/core/Engine.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/Store.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Bot;
class EngineInput;
class ReplayWriter;
class RunRecorder;

namespace platform {
class UiButton;
class LocalSocial;
class OutboxAnalytics;
} // namespace platform

// A screen to open a window on (X11 or Wayland here; always in a browser).
bool HasDisplay();

enum class WindowStep { Ran, Suspended, Finished };

class Game {
public:
    explicit Game(const Options &options);
    ~Game();
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    // Opens the store, the content and the devices. The exit status when it fails: 1 for the store, 2 for content.
    int Start();
    // Runs until the end; returns the exit status.
    int Run();

    platform::Engine &GetEngine() { return _runtime->GetEngine(); }

    // For shells that own the frame loop (the browser): one turn at a time, then the end. A turn that does not draw
    // still describes its frame, so what the game does is the same either way; it only skips the GL work.
    bool HasWindow() const { return _runtime && _runtime->GetWindow(); }
    WindowStep StepWindow(float delta, bool draw = true);
    int EndWindow();
    // The run report as JSON (bot runs only; empty otherwise), once the runs are finished.
    std::string ReportJson() const;
    platform::Store *GetStore() const { return _runtime ? _runtime->GetStore() : nullptr; }
    // The replay this launch is recording (empty when none is: a playback, or the file could not be made).
    std::string ReplayPath() const;
    // The same replay as it stands, or null: the page copies the launch so far from it for a download.
    ReplayWriter *Recording() const { return _replayOut.get(); }
    // A fingerprint of the scene as it stands: every object's name, active flag and world position, hashed, with the
    // frame count and game time. The same run gives the same text at the same frame, drawn or not.
    std::string StateDigest() const;
    // The app is back in front after it lost focus or its page was hidden: a run under way opens its pause panel.
    void ReturnedToForeground();

private:
    bool WantsWindow() const;
    // False when frames were asked for and their folder cannot be made or written: the run would leave none.
    bool SetUpRendering();
    int RunWindow();
    // Frames a second at most in the window: the flag, else the saved setting, else 60.
    int FrameRateCap() const;
    int RunHeadless();
    int RunWindowPlayback();
    // --replay: reads and checks the file and takes its launch's settings; the exit status when it is refused.
    int LoadReplay();
    void StartRecording(const std::string &storePath);
    // Keys, the pad's stick and the app's return to the foreground, as the input delivers them (recorded or played).
    void OnKeyEvent(const InputEvent &event);
    // Runs after which the program ends: a bot's --runs, or the recorded launch's; 0 when a person plays on.
    int RunLimit() const;
    float PersonDelta(float delta);
    void PressKey(int key);
    void SteerFromKeys();
    void PressMainButton();
    void PauseRunUnderWay();
    void TakeScreenshots(double unscaledBefore, bool force = false);
    bool WillShoot(double unscaledAfter) const;
    void PrintSummary() const;
    void PrintProgress(bool final) const;
    bool RunsDone() const;
    void RunOneFrame(float delta);
    int FinishRuns();
    // 1, with a log line, when progress is left that the save file never took; 0 otherwise.
    int CheckProgressSaved();

    Options _options;
    // Before the runtime: the engine holds the social client's hooks until it goes.
    std::unique_ptr<platform::OutboxAnalytics> _analytics;
    std::unique_ptr<platform::LocalSocial> _social;
    std::unique_ptr<platform::Runtime> _runtime;
    std::unique_ptr<EngineInput> _input;
    std::unique_ptr<Bot> _bot;
    std::unique_ptr<RunRecorder> _recorder;
    std::string _contentHash; // of the content folder, for the report
    std::unique_ptr<ReplayWriter> _replayOut;
    std::vector<platform::StoreRow> _startValues;
    std::optional<Replay> _playback;
    std::size_t _playbackFrame = 0;
    std::string _playbackFolder; // the playback's own save, removed at the end
    double _deltaCarry = 0.0;
    bool _progressOnTerminal = false;
    bool _focused = true;
    KeyboardSteering _steering;
    std::vector<platform::UiButton *> _buttons;
    int _windowFrames = 0;
    double _nextProgress = 0.0;
    double _nextScreenshot = 0.0;
    int _screenshots = 0;
    int _failedScreenshots = 0;
};
