#pragma once
// Pausing a run: a button in a corner of the play screen opens a panel with Resume, Restart and the settings.
// Pausing remembers the time scale and resuming restores it, as the social service's cover does, so a pause never
// starts a game that something else had stopped. The button shows only during play: it hides while a panel that
// pauses the game itself shows (the shop, the upgrade offer, the results) and once the run has ended, so no two
// pauses stack. The program also pauses through it: a key on a desktop, and coming back after the app lost focus.

#include "platform/core/Behaviour.h"

#include <vector>

namespace platform {
class UiText;
}

class PauseMenu : public platform::Behaviour {
    GAME_CLASS(PauseMenu, platform::Behaviour)
public:
    platform::ObjectRef pauseButton;
    platform::ObjectRef pausePanel;
    // Panels that pause the game on their own; while any of them shows, there is no pausing.
    std::vector<platform::ObjectRef> blockingPanels;
    // The settings' labels, which read "<name> ON" or "<name> OFF" ("FPS 60", "FPS MAX" for the frame rate).
    platform::Ref<platform::UiText> soundLabel;
    platform::Ref<platform::UiText> musicLabel;
    platform::Ref<platform::UiText> vibrationLabel;
    platform::Ref<platform::UiText> damageNumbersLabel;
    platform::Ref<platform::UiText> frameRateLabel;

    // Bound to the button and the panel's buttons.
    void PauseButton();
    void ResumeButton();
    void RestartButton();
    void SoundButton();
    void MusicButton();
    void VibrationButton();
    void DamageNumbersButton();
    void FrameRateButton();
    // The shop's gear: the same panel over the shop, which keeps its own pause (resuming leaves the time scale as
    // the shop had it).
    void SettingsButton();

    // For the program (Esc or P, focus regained): pause when a run is under way and nothing else pauses it.
    void Pause();
    // Pause, or resume when paused.
    void TogglePause();
    // A run is under way and no panel pauses it: the button shows.
    bool CanPause() const;
    bool IsPaused() const { return _isPaused; }

    void OnFirstFrame() override;
    void OnLateFrame() override;
    platform::Result<void> CheckContent() const;

private:
    void ShowSettings() const;
    void ToggleSetting(const char *key);
    void Open();

    bool _isPaused = false;
    float _timeScaleWhenPaused = 1.0f;
};
