#pragma once
// A sound effect as content describes it: one oscillator with a pitch sweep, an envelope and a few colourings.
// Every clip the game plays is synthesised from one of these at start; the game ships no recordings.

#include "platform/core/Result.h"

namespace platform {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// Exponential sweeps move by equal musical intervals per second (what the ear hears as a steady glide);
// linear sweeps move by equal Hz per second.
enum class Sweep { Exponential, Linear };

struct SoundDesc {
    Wave wave = Wave::Sine;
    // Hz, each in 1..20000; the pitch glides from start to end over the whole duration.
    float startFrequency = 440.0f;
    float endFrequency = 440.0f;
    Sweep sweep = Sweep::Exponential;
    // Seconds, 0..10.
    float duration = 0.2f;
    // Envelope: rise to full over attack, fall to sustain over decay, hold, then fall to silence over the last
    // release seconds. Attack and release are never shorter than a couple of milliseconds, so no clip clicks.
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.7f; // level 0..1
    float release = 0.05f;
    float volume = 0.5f; // 0..1
    // Share of white noise blended over the wave, 0..1.
    float noiseMix = 0.0f;
    // Pitch wobble: depth in semitones (0..12), rate in Hz (0..50).
    float vibratoDepth = 0.0f;
    float vibratoRate = 0.0f;
    // Arpeggio: the duration splits into this many equal steps (1..16), each stepSemitones (-24..24) above the last.
    int arpeggioSteps = 1;
    float arpeggioSemitones = 0.0f;
    // Seconds, 0..10: a start sooner than this after the clip's last start is dropped, so that a burst of one event
    // (a vacuum of gems, hits every step) is heard as a steady patter rather than a buzz. Not part of the samples.
    float minInterval = 0.0f;
};

// Refuses what cannot be synthesised sensibly, naming the field: "duration: must be between 0 and 10 s, got 12".
[[nodiscard]] Result<void> Validate(const SoundDesc &desc);

} // namespace platform
