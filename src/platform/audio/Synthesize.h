#pragma once
// Turns a sound description into mono 16-bit PCM.

#include "platform/audio/SoundDesc.h"

#include <cstdint>
#include <vector>

namespace platform {

// round(duration * sampleRate) samples. The same description always gives the same samples (noise comes from a
// fixed-seed generator of our own), and the first and last samples are exactly 0. A description that fails
// Validate, or a sample rate outside 1..384000, gives no samples.
std::vector<int16_t> Synthesize(const SoundDesc &desc, int sampleRate);

} // namespace platform
