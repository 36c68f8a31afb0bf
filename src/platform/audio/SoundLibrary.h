#pragma once
// The game's sounds, described in content/sounds.json and synthesised at start:
//
//   { "shot": { "wave": "square", "startFrequency": 880, "endFrequency": 440, "duration": 0.12 }, ... }
//
// Each entry's keys are the fields of SoundDesc, with their names; missing keys keep SoundDesc's defaults, and
// "wave" and "sweep" are written as words ("sine", "square", "triangle", "saw", "noise"; "exponential", "linear").
// An entry with "kind": "music" is a music loop instead, its keys the fields of MusicDesc ("scale" a word, "major" or
// "minor"; "chords" an array of degrees; the patterns strings):
//
//   { "musicMeadow": { "kind": "music", "tempo": 104, "root": 48, "scale": "major", "chords": [1, 5, 6, 4] } }

#include "platform/audio/Audio.h"
#include "platform/content/ContentLibrary.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using SoundList = std::vector<std::pair<std::string, SoundDesc>>;
using MusicList = std::vector<std::pair<std::string, MusicDesc>>;

struct SoundLibraryEntries {
    SoundList effects;
    MusicList music;
};

// Every description checked with Validate; the first fault is named by file, sound and field:
// "sounds.json: shot.duration: must be between 0 and 10 s, got 12".
Result<SoundLibraryEntries> ParseSoundLibrary(std::string_view file, std::string_view json);
// Reads and parses sounds.json from the content.
Result<SoundLibraryEntries> ReadSoundLibrary(const ContentLibrary &content);

// Reads sounds.json and adds every sound to the audio, or, on any fault, none of them.
Result<void> LoadSoundLibrary(const ContentLibrary &content, Audio &audio);

} // namespace platform
