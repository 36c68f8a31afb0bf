/*
 * Reads and changes the player's settings in the store and hands the switches to the audio and
 * vibration services. It keeps no state of its own, so after a change the services follow only
 * when ApplyTo is called again.
 */
#include "meta/GameSettings.h"

#include "platform/audio/Audio.h"
#include "platform/services/Vibration.h"

#include <iterator>

namespace {

// The frame-rate key is left out because WriteDefaults would store 1 for it, which is not a
// frame-rate choice.
constexpr const char *kSwitches[] = {GameSettings::kSoundKey, GameSettings::kMusicKey, GameSettings::kVibrationKey,
                                     GameSettings::kDamageNumbersKey};

} // namespace

void GameSettings::WriteDefaults(platform::Store &store) {
    for (const char *key : kSwitches)
        if (!store.HasKey(key))
            store.SetInt(key, 1);
}

bool GameSettings::IsOn(const platform::Store &store, const char *key) {
    return !store.HasKey(key) || store.GetInt(key) != 0;
}

// A missing key counts as on, so its first toggle stores 0.
bool GameSettings::Toggle(platform::Store &store, const char *key) {
    const bool on = !IsOn(store, key);
    store.SetInt(key, on ? 1 : 0);
    return on;
}

void GameSettings::ApplyTo(const platform::Store &store, platform::Audio &audio) {
    audio.SetEffectsOn(IsOn(store, kSoundKey));
    audio.SetMusicOn(IsOn(store, kMusicKey));
}

void GameSettings::ApplyTo(const platform::Store &store, platform::Vibration &vibration) {
    vibration.SetOn(IsOn(store, kVibrationKey));
}

int GameSettings::FrameRate(const platform::Store &store) {
    if (!store.HasKey(kFrameRateKey))
        return kDefaultFrameRate;
    const int saved = store.GetInt(kFrameRateKey);
    return IsFrameRateChoice(saved) ? saved : kDefaultFrameRate;
}

bool GameSettings::IsFrameRateChoice(int framesPerSecond) {
    for (const int choice : kFrameRateChoices)
        if (choice == framesPerSecond)
            return true;
    return false;
}

// 60 gives 120, and the last choice, 0, wraps to 30. A value outside the list, such as 45, gives
// the default 60.
int GameSettings::NextFrameRate(int framesPerSecond) {
    constexpr int count = static_cast<int>(std::size(kFrameRateChoices));
    for (int i = 0; i < count; ++i)
        if (kFrameRateChoices[i] == framesPerSecond)
            return kFrameRateChoices[(i + 1) % count];
    return kDefaultFrameRate;
}
