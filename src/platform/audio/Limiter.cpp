/*
 * Multiplies each frame of the mix by the makeup gain and by a reduction that falls at once on a
 * loud peak and creeps back towards 1. One gain serves every channel of a frame, which keeps the
 * stereo balance, and _gain carries over between calls, so a stream's buffers must come in order.
 */
#include "platform/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr float kFullScale = 32767.0f;

} // namespace

Limiter::Limiter(int sampleRate)
    : _release(std::exp(-1.0f / (static_cast<float>(std::max(sampleRate, 1)) * kReleaseSeconds))) {}

void Limiter::Process(std::int16_t *samples, std::size_t frames, int channels) {
    const float makeup = 1.0f / kHeadroom;
    const float ceiling = kCeiling * kFullScale;
    const auto width = static_cast<std::size_t>(std::max(channels, 1));
    for (std::size_t frame = 0; frame < frames; ++frame) {
        std::int16_t *at = samples + frame * width;
        float peak = 0.0f;
        for (std::size_t c = 0; c < width; ++c)
            peak = std::max(peak, std::fabs(static_cast<float>(at[c])) * makeup);
        // Down at once, so the frame itself never passes the ceiling; back up slowly, so the gain does not buzz.
        _gain = 1.0f - (1.0f - _gain) * _release;
        // A sample of 32767 has a peak of 131068 after the makeup of 4, so _gain drops to about
        // 0.245 and the output lands on the ceiling, about 32112.
        if (peak * _gain > ceiling)
            _gain = ceiling / peak;
        const float gain = makeup * _gain;
        for (std::size_t c = 0; c < width; ++c) {
            const float out = std::clamp(static_cast<float>(at[c]) * gain, -ceiling, ceiling);
            at[c] = static_cast<std::int16_t>(std::lround(out));
        }
    }
}

} // namespace platform
