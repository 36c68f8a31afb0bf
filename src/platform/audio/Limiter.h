#pragma once
// The master bus's limiter. Clips are made with headroom (kHeadroom below full scale) so that the mixer's sum of
// many loud sounds does not saturate; the limiter gives that level back (makeup gain) and, where the sum would
// then pass the ceiling, turns the gain down at once and lets it recover smoothly. Quiet passages come out as loud
// as without headroom; only peaks are held under the ceiling, so no sample reaches full scale.

#include <cstddef>
#include <cstdint>

namespace platform {

class Limiter {
public:
    // Clips are made at this share of their level; the limiter multiplies it back.
    static constexpr float kHeadroom = 0.25f;
    // The highest output, as a share of full scale (about -0.2 dBFS).
    static constexpr float kCeiling = 0.98f;
    // Seconds for the gain to recover most of the way after a peak.
    static constexpr float kReleaseSeconds = 0.12f;

    explicit Limiter(int sampleRate);

    // Limits interleaved 16-bit frames in place. Allocates nothing: it runs on the sound device's thread.
    void Process(std::int16_t *samples, std::size_t frames, int channels);

    // The gain applied under the makeup, 1 when nothing is being held down.
    float Reduction() const { return _gain; }

private:
    float _release;
    float _gain = 1.0f;
};

} // namespace platform
