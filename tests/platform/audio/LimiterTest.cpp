// The master bus's limiter: the headroom comes back in full below the ceiling, and no sum of loud sounds reaches
// full scale.
#include "platform/audio/Limiter.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

using platform::Limiter;

namespace {

constexpr int kRate = 48000;

// A stereo sine at the given share of the headroomed full scale, as the mixer hands it over.
std::vector<int16_t> Sine(float level, int frames) {
    std::vector<int16_t> out(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const float v = level * 32767.0f * Limiter::kHeadroom * std::sin(static_cast<float>(i) * 0.05f);
        out[static_cast<std::size_t>(i) * 2] = out[static_cast<std::size_t>(i) * 2 + 1] =
            static_cast<int16_t>(std::lround(v));
    }
    return out;
}

int Peak(const std::vector<int16_t> &samples) {
    int peak = 0;
    for (const int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

} // namespace

TEST(LimiterTest, AQuietMixComesBackAsLoudAsWithoutHeadroom) {
    Limiter limiter(kRate);
    std::vector<int16_t> mix = Sine(0.5f, 4800);
    const std::vector<int16_t> in = mix;
    limiter.Process(mix.data(), 4800, 2);
    for (std::size_t i = 0; i < mix.size(); ++i)
        ASSERT_NEAR(mix[i], in[i] / Limiter::kHeadroom, 2.0f) << "at " << i;
    EXPECT_FLOAT_EQ(limiter.Reduction(), 1.0f);
}

TEST(LimiterTest, LoudSumsStayUnderTheCeilingAndTheGainRecoversAfterwards) {
    Limiter limiter(kRate);
    // Four times full scale after the makeup: what the boss's death and the win tune together once clipped.
    std::vector<int16_t> loud = Sine(4.0f, 9600);
    for (int16_t &s : loud)
        s = static_cast<int16_t>(std::clamp(static_cast<int>(s), -32767, 32767));
    limiter.Process(loud.data(), 9600, 2);
    EXPECT_LE(Peak(loud), static_cast<int>(Limiter::kCeiling * 32767.0f) + 1);
    EXPECT_LT(Peak(loud), 32767) << "no sample at full scale";
    EXPECT_LT(limiter.Reduction(), 0.5f);

    std::vector<int16_t> after = Sine(0.5f, kRate);
    limiter.Process(after.data(), kRate, 2);
    EXPECT_GT(limiter.Reduction(), 0.99f) << "a second later the quiet mix is back at its level";
}
