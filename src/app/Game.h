#pragma once
// Puts the engine together for one run of the program: content, store, random source, sound, physics, UI and
// drawing, then drives frames until the game ends, in a window or headless.

#include "app/Options.h"
#include "platform/audio/Audio.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/store/Store.h"
#include "platform/store/StoreCommitHook.h"

#include <memory>
#include <optional>
#include <string>

class Bot;
class RunRecorder;

namespace platform {
class LocalSocial;
class OutboxAnalytics;
class Renderer;
class SceneView;
class UiSystem;
class Window;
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

    platform::Engine &GetEngine() { return *_engine; }

    // For shells that own the frame loop (the browser): one turn at a time, then the end. A turn that does not draw
    // still describes its frame, so what the game does is the same either way; it only skips the GL work.
    bool HasWindow() const { return _window != nullptr; }
    WindowStep StepWindow(float delta, bool draw = true);
    int EndWindow();
    // The run report as JSON (bot runs only; empty otherwise), once the runs are finished.
    std::string ReportJson() const;
    platform::Store *GetStore() const { return _store.get(); }
    // A fingerprint of the scene as it stands: every object's name, active flag and world position, hashed, with the
    // frame count and game time. The same run gives the same text at the same frame, drawn or not.
    std::string StateDigest() const;

private:
    bool WantsWindow() const;
    void SetUpRendering();
    int RunWindow();
    // Frames a second at most in the window: the flag, else the saved setting, else 60.
    int FrameRateCap() const;
    int RunHeadless();
    void TakeScreenshots(double unscaledBefore, bool force = false);
    bool WillShoot(double unscaledAfter) const;
    void PrintSummary() const;
    void PrintProgress(bool final) const;
    bool RunsDone() const;
    void RunOneFrame(float delta);
    int FinishRuns();

    Options _options;
    platform::ContentLibrary _content;
    platform::SeededRandom _random;
    std::unique_ptr<platform::Store> _store;
    std::unique_ptr<platform::Audio> _audio;
    std::unique_ptr<platform::Engine> _engine;
    std::unique_ptr<platform::StoreCommitHook> _commit;
    std::unique_ptr<platform::UiSystem> _ui;
    std::unique_ptr<platform::SceneView> _view;
    std::unique_ptr<platform::Window> _window;
    std::unique_ptr<platform::Renderer> _renderer;
    std::unique_ptr<platform::OutboxAnalytics> _analytics;
    std::unique_ptr<platform::LocalSocial> _social;
    std::unique_ptr<Bot> _bot;
    std::unique_ptr<RunRecorder> _recorder;
    bool _progressOnTerminal = false;
    bool _focused = true;
    int _windowFrames = 0;
    double _nextProgress = 0.0;
    double _nextScreenshot = 0.0;
    int _screenshots = 0;
};
