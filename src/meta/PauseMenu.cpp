/*
 * Pauses a run by setting the time scale to 0 and showing a panel, and edits the settings from
 * that panel. Pause asks CanPause first, while SettingsButton goes straight to Open; both end in
 * ResumeButton, which puts back the time scale that Open saved. _isPaused guards that saved value,
 * so Open must not run twice without a resume between. Each settings button writes to the store
 * first, and the labels are then rebuilt from what the store holds.
 */
#include "meta/PauseMenu.h"

#include "meta/GameSettings.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Vibration.h"
#include "platform/store/Store.h"
#include "platform/ui/UiText.h"
#include "player/PlayerMovement.h"
#include "world/DamageNumbers.h"

#include <string>

namespace {

// The label is optional: a menu without one still toggles the setting.
void ShowSwitch(const platform::Ref<platform::UiText> &label, const char *name, bool on) {
    if (label)
        label->text = std::string(name) + (on ? " ON" : " OFF");
}

platform::Result<void> CheckSet(const char *field, bool set) {
    if (!set)
        return platform::Error{std::string(field) + ": not set"};
    return platform::Success();
}

} // namespace

GAME_REGISTER(PauseMenu) {
    c.Field("pauseButton", &PauseMenu::pauseButton);
    c.Field("pausePanel", &PauseMenu::pausePanel);
    c.Field("blockingPanels", &PauseMenu::blockingPanels);
    c.Field("soundLabel", &PauseMenu::soundLabel);
    c.Field("musicLabel", &PauseMenu::musicLabel);
    c.Field("vibrationLabel", &PauseMenu::vibrationLabel);
    c.Field("damageNumbersLabel", &PauseMenu::damageNumbersLabel);
    c.Field("frameRateLabel", &PauseMenu::frameRateLabel);
    c.Operation("PauseButton", &PauseMenu::PauseButton);
    c.Operation("ResumeButton", &PauseMenu::ResumeButton);
    c.Operation("RestartButton", &PauseMenu::RestartButton);
    c.Operation("SoundButton", &PauseMenu::SoundButton);
    c.Operation("MusicButton", &PauseMenu::MusicButton);
    c.Operation("VibrationButton", &PauseMenu::VibrationButton);
    c.Operation("DamageNumbersButton", &PauseMenu::DamageNumbersButton);
    c.Operation("FrameRateButton", &PauseMenu::FrameRateButton);
    c.Operation("SettingsButton", &PauseMenu::SettingsButton);
    c.Check(&PauseMenu::CheckContent);
}

void PauseMenu::OnFirstFrame() {
    ShowSettings();
}

// Late, so the panels that frame steps and routines opened this frame are seen before the frame is drawn.
void PauseMenu::OnLateFrame() {
    const bool shown = !_isPaused && CanPause();
    // Switches the button only when its state differs, since this runs every frame.
    if (pauseButton->OwnActive() != shown)
        pauseButton->SetOwnActive(shown);
}

// The player's movement stands for a run under way, because the results sequence removes it.
// Panels are tested in the hierarchy, so one that is active itself but sits under a hidden parent
// does not block.
bool PauseMenu::CanPause() const {
    if (_isPaused || !Context().GetScene().FindSingle<PlayerMovement>())
        return false;
    for (const platform::ObjectRef &panel : blockingPanels)
        if (panel && panel->ActiveInHierarchy())
            return false;
    return true;
}

void PauseMenu::Pause() {
    if (CanPause())
        Open();
}

// Skips CanPause, which would refuse while the shop shows as a blocking panel. The check that
// remains matters: opening twice would save a time scale of 0 over the real one, and resuming
// would leave the game stopped.
void PauseMenu::SettingsButton() {
    if (!_isPaused)
        Open();
}

void PauseMenu::Open() {
    platform::Engine &engine = Context();
    // Read before the scale is set to 0 below. Over the shop this is already 0, so resuming gives
    // the shop its own pause back.
    _timeScaleWhenPaused = engine.TimeScale();
    _isPaused = true;
    engine.SetTimeScale(0.0f);
    pausePanel->SetOwnActive(true);
    pauseButton->SetOwnActive(false);
    ShowSettings();
    platform::Log::Info("pause", "paused");
}

void PauseMenu::TogglePause() {
    if (_isPaused)
        ResumeButton();
    else
        Pause();
}

void PauseMenu::PauseButton() {
    Pause();
}

void PauseMenu::ResumeButton() {
    if (!_isPaused)
        return;
    // Cleared before CanPause is asked below, which would otherwise answer false and leave the
    // button hidden.
    _isPaused = false;
    Context().SetTimeScale(_timeScaleWhenPaused);
    pausePanel->SetOwnActive(false);
    // Stays hidden when the panel was opened over a blocking panel such as the shop.
    pauseButton->SetOwnActive(CanPause());
    platform::Log::Info("pause", "resumed");
}

// Uses 1 and not the saved scale, as the level starts afresh. The run's money is not paid, since
// only the results sequences do that.
void PauseMenu::RestartButton() {
    platform::Engine &engine = Context();
    engine.SetTimeScale(1.0f);
    engine.RequestLevel(engine.LevelIndex());
}

void PauseMenu::SoundButton() {
    ToggleSetting(GameSettings::kSoundKey);
}

void PauseMenu::MusicButton() {
    ToggleSetting(GameSettings::kMusicKey);
}

void PauseMenu::VibrationButton() {
    ToggleSetting(GameSettings::kVibrationKey);
}

// The damage numbers are told directly, as ToggleSetting only passes settings to the audio and the
// vibration. It has to run first, so that the store holds the new state when it is read here.
void PauseMenu::DamageNumbersButton() {
    ToggleSetting(GameSettings::kDamageNumbersKey);
    const platform::Store *store = Context().GetStore();
    if (DamageNumbers *numbers = Context().GetScene().FindSingle<DamageNumbers>(); numbers && store)
        numbers->SetShown(GameSettings::IsOn(*store, GameSettings::kDamageNumbersKey));
}

void PauseMenu::FrameRateButton() {
    platform::Store *store = Context().GetStore();
    if (!store)
        return;
    // With nothing stored the rate reads as 60, so the first tap stores 120. This only saves the
    // choice and updates the label.
    store->SetInt(GameSettings::kFrameRateKey, GameSettings::NextFrameRate(GameSettings::FrameRate(*store)));
    ShowSettings();
}

// The flip comes first because ApplyTo reads the store. Sound, music and vibration are all applied
// again whichever key changed, which repeats the same values for the others. Without a store the
// button does nothing.
void PauseMenu::ToggleSetting(const char *key) {
    platform::Store *store = Context().GetStore();
    if (!store)
        return;
    GameSettings::Toggle(*store, key);
    if (platform::Audio *audio = Context().GetAudio())
        GameSettings::ApplyTo(*store, *audio);
    if (platform::Vibration *vibration = Context().GetVibration())
        GameSettings::ApplyTo(*store, *vibration);
    ShowSettings();
}

// Without a store the labels keep the text they already have.
void PauseMenu::ShowSettings() const {
    const platform::Store *store = Context().GetStore();
    if (!store)
        return;
    ShowSwitch(soundLabel, "SOUND", GameSettings::IsOn(*store, GameSettings::kSoundKey));
    ShowSwitch(musicLabel, "MUSIC", GameSettings::IsOn(*store, GameSettings::kMusicKey));
    ShowSwitch(vibrationLabel, "VIBRATION", GameSettings::IsOn(*store, GameSettings::kVibrationKey));
    ShowSwitch(damageNumbersLabel, "DAMAGE NUMBERS", GameSettings::IsOn(*store, GameSettings::kDamageNumbersKey));
    if (frameRateLabel) {
        // 0 means no cap, so it reads "FPS MAX" and not "FPS 0".
        const int fps = GameSettings::FrameRate(*store);
        frameRateLabel->text = fps == 0 ? std::string("FPS MAX") : "FPS " + std::to_string(fps);
    }
}

// pausePanel is known to be set before its active state is read. The labels are not checked, as
// the menu works without them.
platform::Result<void> PauseMenu::CheckContent() const {
    if (auto checked = CheckSet("pauseButton", static_cast<bool>(pauseButton)); !checked)
        return checked;
    if (auto checked = CheckSet("pausePanel", static_cast<bool>(pausePanel)); !checked)
        return checked;
    if (pausePanel->OwnActive())
        return platform::Error{"pausePanel: must be inactive at load; the pause button opens it"};
    for (std::size_t i = 0; i < blockingPanels.size(); ++i)
        if (!blockingPanels[i])
            return platform::Error{"blockingPanels[" + std::to_string(i) + "]: not set"};
    return platform::Success();
}
