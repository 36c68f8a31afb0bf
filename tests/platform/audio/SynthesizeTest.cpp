/*
 * Measures the samples made from a sound description, without comparing them to stored audio. Most
 * tests start from a plain steady tone, change one or two settings, synthesise it and then count
 * sign changes for pitch or read magnitudes for level. The tolerances allow for rounding and for
 * cycles cut at the edges of a window. The validation tests at the end check the limits on each
 * field and that a refusal begins with the field's name.
 */
#include "platform/audio/Synthesize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace platform {
namespace {

// Samples per second for nearly every test here; one millisecond is 48 samples.
constexpr int kRate = 48000;

// Sign changes between begin and end (fractions of the clip); exact zeros carry the previous sign.
int ZeroCrossings(const std::vector<int16_t> &samples, double begin = 0.0, double end = 1.0) {
    // The fractions become a half-open range of indices. In a one-second clip, 0.45 to 0.55 covers
    // about 4800 samples. The end must not exceed 1.0, or the loop would read past the samples.
    const auto first = static_cast<size_t>(begin * static_cast<double>(samples.size()));
    const auto last = static_cast<size_t>(end * static_cast<double>(samples.size()));
    int crossings = 0;
    // Zero means no non-zero sample has been seen yet, so the first one sets the sign without
    // counting as a crossing.
    int previousSign = 0;
    for (size_t i = first; i < last; ++i) {
        const int sign = (samples[i] > 0) - (samples[i] < 0);
        // The samples 5, 0, -3 count as one crossing and 5, 0, 3 as none. Without skipping zeros,
        // a wave that lands exactly on zero would be miscounted.
        if (sign != 0 && previousSign != 0 && sign != previousSign)
            ++crossings;
        if (sign != 0)
            previousSign = sign;
    }
    return crossings;
}

int Peak(const std::vector<int16_t> &samples) {
    int peak = 0;
    // Widened to int because the magnitude of -32768 does not fit in 16 bits. An empty clip gives
    // a peak of 0.
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// A steady tone at full sustain, so measurements see the oscillator rather than the envelope.
SoundDesc Tone(Wave wave, float frequency, float duration) {
    SoundDesc desc;
    desc.wave = wave;
    // Equal start and end frequencies leave nothing to sweep, so the pitch is constant unless a
    // test changes one of them.
    desc.startFrequency = frequency;
    desc.endFrequency = frequency;
    desc.duration = duration;
    desc.attack = 0.0f;
    desc.decay = 0.0f;
    desc.sustain = 1.0f;
    desc.release = 0.0f;
    desc.volume = 1.0f;
    return desc;
}

TEST(Synthesize, SampleCountIsDurationTimesRate) {
    struct Case {
        float duration;
        int rate;
        size_t expected;
    };
    // 0.0105 has no exact float and is stored slightly low, so the true product falls just short
    // of 504 and must be rounded, not cut to 503. A duration of zero is valid and gives an empty
    // clip.
    const Case cases[] = {
        {1.0f, 48000, 48000}, {0.25f, 44100, 11025}, {0.0105f, 48000, 504}, {10.0f, 8000, 80000}, {0.0f, 48000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " s at " + std::to_string(c.rate));
        SoundDesc desc;
        desc.duration = c.duration;
        EXPECT_EQ(Synthesize(desc, c.rate).size(), c.expected);
    }
}

// An invalid description and a rate of zero or less are all answered with an empty result, which a
// caller cannot tell from a clip of zero length.
TEST(Synthesize, RefusesWhatItCannotMake) {
    SoundDesc bad;
    bad.volume = 2.0f;
    EXPECT_TRUE(Synthesize(bad, kRate).empty());
    EXPECT_TRUE(Synthesize(SoundDesc{}, 0).empty());
    EXPECT_TRUE(Synthesize(SoundDesc{}, -44100).empty());
}

TEST(Synthesize, EnvelopeFadesInAndOutSoNoWaveClicks) {
    const Wave waves[] = {Wave::Sine, Wave::Square, Wave::Triangle, Wave::Saw, Wave::Noise};
    for (Wave wave : waves) {
        SCOPED_TRACE(static_cast<int>(wave));
        // Zero attack and release ask for a hard start and stop; the synthesiser must still ramp.
        SoundDesc desc = Tone(wave, 3000.0f, 0.3f);
        desc.noiseMix = 0.3f;
        const std::vector<int16_t> samples = Synthesize(desc, kRate);
        ASSERT_FALSE(samples.empty());
        EXPECT_EQ(samples.front(), 0);
        EXPECT_EQ(samples.back(), 0);
        const int peak = Peak(samples);
        // Guards the ramp checks below, which a silent or very quiet clip would pass too easily.
        EXPECT_GT(peak, 20000);
        // At least a millisecond of ramp at each end.
        const int ramp = kRate / 1000;
        for (int k = 1; k < ramp; ++k) {
            // The limit is a straight line from zero to the peak over 48 samples. With a peak of
            // 32767, sample 24 may reach 32767 * 24 / 48 + 1 = 16384. The extra 1 makes up for the
            // fraction lost in integer division. Sample 0 at each end is covered by the checks for
            // exact silence above.
            const int limit = peak * k / ramp + 1;
            ASSERT_LE(std::abs(samples[static_cast<size_t>(k)]), limit) << "start, sample " << k;
            ASSERT_LE(std::abs(samples[samples.size() - 1 - static_cast<size_t>(k)]), limit) << "end, sample " << k;
        }
    }
}

TEST(Synthesize, EnvelopeShapesAttackDecaySustainRelease) {
    // With these times the attack runs to 0.1 s, the decay to 0.2 s, the sustain to 0.8 s, and the
    // release fills the last 0.2 s of the one-second clip. The release is counted back from the
    // end, so at 0.9 s the level is half of the 0.5 sustain.
    SoundDesc desc = Tone(Wave::Square, 1000.0f, 1.0f);
    desc.attack = 0.1f;
    desc.decay = 0.1f;
    desc.sustain = 0.5f;
    desc.release = 0.2f;
    const std::vector<int16_t> samples = Synthesize(desc, kRate);
    auto levelAt = [&](double seconds) { // a square wave's magnitude is the envelope itself
        return std::abs(samples[static_cast<size_t>(seconds * kRate)]) / 32767.0;
    };
    EXPECT_NEAR(levelAt(0.05), 0.5, 0.01);  // half way up the attack
    EXPECT_NEAR(levelAt(0.1), 1.0, 0.01);   // top
    EXPECT_NEAR(levelAt(0.15), 0.75, 0.01); // half way down the decay
    EXPECT_NEAR(levelAt(0.5), 0.5, 0.01);   // sustain
    EXPECT_NEAR(levelAt(0.9), 0.25, 0.01);  // half way through the release
}

TEST(Synthesize, VolumeScalesThePeak) {
    for (float volume : {1.0f, 0.5f, 0.1f}) {
        SCOPED_TRACE(volume);
        // A 500 Hz sine has 96 samples a cycle, so some sample always falls close enough to the
        // crest for the peak to show the volume. The tolerance is 1% of full scale whatever the
        // volume.
        SoundDesc desc = Tone(Wave::Sine, 500.0f, 0.2f);
        desc.volume = volume;
        EXPECT_NEAR(Peak(Synthesize(desc, kRate)), 32767.0 * volume, 32767.0 * 0.01);
    }
}

TEST(Synthesize, WavesRunAtTheirFrequency) {
    struct Case {
        Wave wave;
        float frequency;
    };
    const Case cases[] = {
        {Wave::Sine, 1000.0f},    {Wave::Sine, 55.0f}, {Wave::Square, 440.0f},
        {Wave::Triangle, 880.0f}, {Wave::Saw, 300.0f}, {Wave::Sine, 12000.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.wave)) + " at " + std::to_string(c.frequency));
        // Two sign changes per cycle for every wave shape.
        const int crossings = ZeroCrossings(Synthesize(Tone(c.wave, c.frequency, 1.0f), kRate));
        // The fixed 2 matters at low pitch: 55 Hz should give 110 crossings, where 1% alone would
        // allow barely one crossing of error. At 12000 Hz there are just four samples a cycle, so
        // samples can land on exact zeros, which the counter skips.
        EXPECT_NEAR(crossings, 2.0 * c.frequency, 2.0 * c.frequency * 0.01 + 2);
    }
}

TEST(Synthesize, SweepsGlideAsTheirKindSays) {
    struct Case {
        const char *name;
        Sweep sweep;
        float start, end;
        double middleFrequency;
    };
    const Case cases[] = {
        // Exponential: the middle is the geometric mean; linear: the arithmetic mean.
        {"exponential up", Sweep::Exponential, 200.0f, 2000.0f, std::sqrt(200.0 * 2000.0)},
        {"linear up", Sweep::Linear, 200.0f, 2000.0f, 1100.0},
        {"exponential down", Sweep::Exponential, 3000.0f, 300.0f, std::sqrt(3000.0 * 300.0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SoundDesc desc = Tone(Wave::Sine, c.start, 1.0f);
        desc.endFrequency = c.end;
        desc.sweep = c.sweep;
        const std::vector<int16_t> samples = Synthesize(desc, kRate);
        // Comparing the first and last quarters shows the direction of the glide. The linear case
        // averages 425 Hz in the first quarter and 1775 Hz in the last, or about 212 crossings
        // against 887.
        const int early = ZeroCrossings(samples, 0.0, 0.25);
        const int late = ZeroCrossings(samples, 0.75, 1.0);
        if (c.end > c.start)
            EXPECT_GT(late, 2 * early);
        else
            EXPECT_LT(late * 2, early);
        // 0.1 s around the middle: two crossings per cycle.
        const double measured = ZeroCrossings(samples, 0.45, 0.55) / (2 * 0.1);
        // The 5% margin is narrow enough to tell the two kinds apart: from 200 to 2000 Hz the
        // exponential middle is about 632 Hz and the linear one 1100 Hz.
        EXPECT_NEAR(measured, c.middleFrequency, c.middleFrequency * 0.05);
    }
}

TEST(Synthesize, ArpeggioStepsUpByItsInterval) {
    SoundDesc desc = Tone(Wave::Sine, 300.0f, 1.0f);
    desc.arpeggioSteps = 2;
    desc.arpeggioSemitones = 12.0f; // an octave: the second half runs at twice the pitch
    const std::vector<int16_t> samples = Synthesize(desc, kRate);
    // Two steps split the clip into equal halves. Half a second at 300 Hz is 150 cycles, so 300
    // crossings, and the octave doubles that to 600. The margin of 4 covers cycles cut where the
    // steps meet and at the ends.
    EXPECT_NEAR(ZeroCrossings(samples, 0.0, 0.5), 300, 4);
    EXPECT_NEAR(ZeroCrossings(samples, 0.5, 1.0), 600, 4);
}

TEST(Synthesize, NoiseIsDeterministicAndNoisy) {
    SoundDesc noise = Tone(Wave::Noise, 8000.0f, 0.5f);
    const std::vector<int16_t> first = Synthesize(noise, kRate);
    EXPECT_EQ(first, Synthesize(noise, kRate));
    double sum = 0.0, squares = 0.0;
    for (int16_t s : first) {
        sum += s;
        // Summed as double because the squares of 24000 loud samples go far beyond a 32-bit
        // integer.
        squares += static_cast<double>(s) * s;
    }
    const double count = static_cast<double>(first.size());
    EXPECT_NEAR(sum / count, 0.0, 2000.0);
    // Silence would also average zero, so the root mean square must show real energy: at least 0.3
    // of full scale, about 9830.
    EXPECT_GT(std::sqrt(squares / count), 0.3 * 32767);

    SoundDesc mixed = Tone(Wave::Sine, 440.0f, 0.5f);
    mixed.noiseMix = 0.5f;
    const std::vector<int16_t> blended = Synthesize(mixed, kRate);
    EXPECT_EQ(blended, Synthesize(mixed, kRate));
    // Repeatability alone would hold even if the noise mix were ignored, so the blend must also
    // differ from the plain tone.
    EXPECT_NE(blended, Synthesize(Tone(Wave::Sine, 440.0f, 0.5f), kRate));
}

TEST(Validate, RejectsEachBadFieldByName) {
    // Comparisons with NaN are false, so a range check that only looks for values below the
    // minimum or above the maximum would let it through. Several fields are tried with it for that
    // reason.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *field;
        // A plain function pointer accepts only lambdas that capture nothing, so the two special
        // values are passed in as arguments.
        void (*spoil)(SoundDesc &, float nan, float inf);
    };
    const Case cases[] = {
        {"duration", [](SoundDesc &d, float, float) { d.duration = -0.1f; }},
        {"duration", [](SoundDesc &d, float, float) { d.duration = 10.5f; }},
        {"duration", [](SoundDesc &d, float n, float) { d.duration = n; }},
        {"startFrequency", [](SoundDesc &d, float, float) { d.startFrequency = 0.5f; }},
        {"startFrequency", [](SoundDesc &d, float, float) { d.startFrequency = 20001.0f; }},
        {"startFrequency", [](SoundDesc &d, float n, float) { d.startFrequency = n; }},
        {"endFrequency", [](SoundDesc &d, float, float i) { d.endFrequency = i; }},
        {"endFrequency", [](SoundDesc &d, float, float) { d.endFrequency = -440.0f; }},
        {"volume", [](SoundDesc &d, float, float) { d.volume = 1.01f; }},
        {"volume", [](SoundDesc &d, float, float) { d.volume = -0.5f; }},
        {"volume", [](SoundDesc &d, float n, float) { d.volume = n; }},
        {"attack", [](SoundDesc &d, float, float) { d.attack = -1.0f; }},
        {"decay", [](SoundDesc &d, float n, float) { d.decay = n; }},
        {"sustain", [](SoundDesc &d, float, float) { d.sustain = 1.5f; }},
        {"release", [](SoundDesc &d, float, float) { d.release = 11.0f; }},
        {"noiseMix", [](SoundDesc &d, float, float) { d.noiseMix = -0.1f; }},
        {"vibratoDepth", [](SoundDesc &d, float n, float) { d.vibratoDepth = n; }},
        {"vibratoRate", [](SoundDesc &d, float, float) { d.vibratoRate = 1000.0f; }},
        {"arpeggioSteps", [](SoundDesc &d, float, float) { d.arpeggioSteps = 0; }},
        {"arpeggioSemitones", [](SoundDesc &d, float, float) { d.arpeggioSemitones = 48.0f; }},
        {"wave", [](SoundDesc &d, float, float) { d.wave = static_cast<Wave>(7); }},
        {"sweep", [](SoundDesc &d, float, float) { d.sweep = static_cast<Sweep>(-1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // Each case spoils a fresh default description, so exactly one field is wrong and the
        // message has one field to name.
        SoundDesc desc;
        c.spoil(desc, nan, inf);
        const Result<void> result = Validate(desc);
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.Fault().message.rfind(std::string(c.field) + ": ", 0), 0u) << result.Fault().message;
    }
}

TEST(Validate, AcceptsDefaultsAndLimits) {
    EXPECT_TRUE(Validate(SoundDesc{}).Ok());
    // The limits themselves are allowed: 10 s, 1 Hz and 20000 Hz pass, while the cases above
    // refuse 10.5 s, 0.5 Hz and 20001 Hz.
    SoundDesc edges;
    edges.duration = 10.0f;
    edges.startFrequency = 1.0f;
    edges.endFrequency = 20000.0f;
    edges.volume = 0.0f;
    edges.sustain = 1.0f;
    edges.noiseMix = 1.0f;
    EXPECT_TRUE(Validate(edges).Ok());
    SoundDesc tooLong;
    tooLong.duration = 12.0f;
    const Result<void> bad = Validate(tooLong);
    // Checked in full because the sound library's errors and the audio's log carry this same
    // wording after the sound's name.
    EXPECT_EQ(bad.Fault().message, "duration: must be between 0 and 10 s, got 12");
}

} // namespace
} // namespace platform
