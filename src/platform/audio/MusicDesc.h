#pragma once
// A music loop as content describes it: a few bars of a simple tune, one chord a bar, played by a bass, a pad, an
// optional lead and light drums. Like the effects, every loop is synthesised from its description; the game ships no
// recordings. Patterns are strings, one character a step, repeated for the whole loop:
//
//   bass   eighth notes:      'x' the chord's root, 'o' an octave above it, '5' its fifth, '.' rest
//   lead   eighth notes:      '1'..'9' a degree of the scale an octave above the root, '-' holds, '.' rest
//   kick, snare, hat   sixteenth notes:  'x' a hit, '.' rest

#include "platform/audio/SoundDesc.h"
#include "platform/core/Result.h"

#include <string>
#include <vector>

namespace platform {

enum class MusicScale { Major, Minor };

struct MusicDesc {
    float tempo = 100.0f; // beats a minute, 40..240; a bar is four beats
    int root = 45;        // MIDI note of the key's root, 24..72 (45 is the A two octaves below 440 Hz)
    MusicScale scale = MusicScale::Minor;
    // Degrees of the scale (1..7), one chord a bar; 1..16 bars.
    std::vector<int> chords = {1, 6, 4, 5};
    std::string bass = "x..xx.o.";
    std::string lead;
    std::string kick = "x.......x.......";
    std::string snare;
    std::string hat = "..x...x...x...x.";
    Wave bassWave = Wave::Triangle;
    Wave padWave = Wave::Triangle;
    Wave leadWave = Wave::Sine;
    // Each part's share of the mix, 0..1.
    float bassVolume = 0.8f;
    float padVolume = 0.5f;
    float leadVolume = 0.5f;
    float drumVolume = 0.5f;
    // The loop's loudest sample, as a share of full scale (0..1): the parts are summed, then scaled to it.
    float volume = 0.2f;
};

// Refuses what cannot be played, naming the field: "chords: must hold 1 to 16 bars, got 0".
[[nodiscard]] Result<void> Validate(const MusicDesc &desc);

// Seconds in one pass of the loop.
double LoopSeconds(const MusicDesc &desc);

} // namespace platform
