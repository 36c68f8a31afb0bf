#pragma once
// The game's sounds, described in content/sounds.json and synthesised at start:
//
//   { "shot": { "wave": "square", "startFrequency": 880, "endFrequency": 440, "duration": 0.12 }, ... }
//
// Each entry's keys are the fields of SoundDesc, with their names; missing keys keep SoundDesc's defaults, and
// "wave" and "sweep" are written as words ("sine", "square", "triangle", "saw", "noise"; "exponential", "linear").

#include "platform/audio/Audio.h"
#include "platform/content/ContentLibrary.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using SoundList = std::vector<std::pair<std::string, SoundDesc>>;

// Every description checked with Validate; the first fault is named by file, sound and field:
// "sounds.json: shot.duration: must be between 0 and 10 s, got 12".
Result<SoundList> ParseSoundLibrary(std::string_view file, std::string_view json);

// Reads sounds.json and adds every sound to the audio, or, on any fault, none of them.
Result<void> LoadSoundLibrary(const ContentLibrary &content, Audio &audio);

} // namespace platform
