#pragma once
// Turns a music loop's description into mono 16-bit PCM that repeats without a seam.

#include "platform/audio/MusicDesc.h"

#include <cstdint>
#include <vector>

namespace platform {

// round(LoopSeconds(desc) * sampleRate) samples, the loudest at desc.volume of full scale. Every note is written
// round the loop, so a tail that runs past the end sounds at the start: played back to back, the loop has no
// seam. The same description always gives the same samples (the drums' noise comes from a fixed-seed generator of
// our own). A description that fails Validate, or a sample rate outside 1..384000, gives no samples.
std::vector<int16_t> SynthesizeMusic(const MusicDesc &desc, int sampleRate);

} // namespace platform
