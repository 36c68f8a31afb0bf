#pragma once
// The player's settings, kept in the store: sound effects, music, vibration and the damage numbers, each on or off,
// and the window's frame-rate cap. The four switches are written, on, at the first launch (as the shop's keys are) and
// read at start-up; a missing key reads as on. The frame rate is written only when the player picks one.

#include "platform/store/Store.h"

namespace platform {
class Audio;
class Vibration;
} // namespace platform

class GameSettings {
public:
    static constexpr const char *kSoundKey = "SoundOn";
    static constexpr const char *kMusicKey = "MusicOn";
    static constexpr const char *kVibrationKey = "VibrationOn";
    static constexpr const char *kDamageNumbersKey = "DamageNumbersOn";
    static constexpr const char *kFrameRateKey = "FrameRateCap";
    // Frames a second the player can choose, in the order a tap steps through them; 0 is no cap.
    static constexpr int kFrameRateChoices[] = {30, 60, 120, 0};
    static constexpr int kDefaultFrameRate = 60;

    // Writes each switch that the store lacks, on. Nothing else is touched.
    static void WriteDefaults(platform::Store &store);
    static bool IsOn(const platform::Store &store, const char *key);
    // Flips a switch, stores it and returns its new state.
    static bool Toggle(platform::Store &store, const char *key);
    // The sound and music switches, applied to the audio.
    static void ApplyTo(const platform::Store &store, platform::Audio &audio);
    // The vibration switch, applied to the motor.
    static void ApplyTo(const platform::Store &store, platform::Vibration &vibration);

    // The stored frame-rate choice, or the default when there is none or it is not one of the choices.
    static int FrameRate(const platform::Store &store);
    static bool IsFrameRateChoice(int framesPerSecond);
    // The choice after this one, round the list.
    static int NextFrameRate(int framesPerSecond);
};
