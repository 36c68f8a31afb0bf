// Music loops: what synthesis makes of a description (length, level, no seam at the wrap), how content describes
// them, and the music's bus: the dip under loud effects, the volume and intensity ramps, changing loops, all
// without a step a listener would hear as a click.
#include "platform/audio/MusicMixer.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/audio/SynthesizeMusic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace platform {
namespace {

constexpr int kRate = 8000;

int LargestStep(const std::vector<int16_t> &samples, std::size_t from, std::size_t to) {
    int largest = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    return largest;
}

// Only the pad: its chords swell over the bar line, so the last one's tail must be heard at the top of the loop.
MusicDesc PadOnly() {
    MusicDesc desc;
    desc.bass.clear();
    desc.kick.clear();
    desc.hat.clear();
    desc.chords = {1, 4};
    desc.padWave = Wave::Sine;
    return desc;
}

TEST(SynthesizeMusic, ALoopIsItsBarsLongPeaksAtItsVolumeAndRepeatsTheSameEveryTime) {
    MusicDesc desc;
    desc.lead = "1-3-5-8-";
    desc.snare = "....x...";
    const std::vector<int16_t> loop = SynthesizeMusic(desc, kRate);
    // Four bars of four beats at 100 a minute.
    EXPECT_EQ(loop.size(), static_cast<std::size_t>(std::lround(9.6 * kRate)));
    int peak = 0;
    for (const int16_t sample : loop)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    EXPECT_NEAR(peak, desc.volume * 32767, 1);
    EXPECT_EQ(loop, SynthesizeMusic(desc, kRate));
    MusicDesc bad = desc;
    bad.chords.clear();
    EXPECT_TRUE(SynthesizeMusic(bad, kRate).empty());
    EXPECT_TRUE(SynthesizeMusic(desc, 0).empty());
}

TEST(SynthesizeMusic, TheWrapIsNoLargerAStepThanTheLoopTakesAnywhereElse) {
    const std::vector<int16_t> loop = SynthesizeMusic(PadOnly(), kRate);
    ASSERT_GT(loop.size(), 100u);
    const int seam = std::abs(loop.front() - loop.back());
    EXPECT_LE(seam, LargestStep(loop, 0, loop.size()));
    // The last chord's tail, written round the loop, is what makes the top of it sound: cut off, it would start
    // from silence and end in a click.
    int top = 0;
    for (std::size_t i = 0; i < 50; ++i)
        top = std::max(top, std::abs(static_cast<int>(loop[i])));
    EXPECT_GT(top, 300);
}

struct BadMusic {
    const char *name;
    const char *json;
    const char *error;
};

const BadMusic kBadMusic[] = {
    {"unknown kind", R"({"m": {"kind": "song"}})", "sounds.json: m.kind: expected one of effect, music, got \"song\""},
    {"degree out of the scale", R"({"m": {"kind": "music", "chords": [1, 8]}})",
     "sounds.json: m.chords: a degree of the scale is 1 to 7, got 8"},
    {"no bars", R"({"m": {"kind": "music", "chords": []}})", "sounds.json: m.chords: must hold 1 to 16 bars, got 0"},
    {"chords not a list", R"({"m": {"kind": "music", "chords": 4}})", "sounds.json: m.chords: expected an array"},
    {"unknown step", R"({"m": {"kind": "music", "bass": "x.y."}})",
     "sounds.json: m.bass: unknown step 'y' (use any of \"xo5.\")"},
    {"pattern not text", R"({"m": {"kind": "music", "kick": 1}})", "sounds.json: m.kick: expected a pattern string"},
    {"tempo", R"({"m": {"kind": "music", "tempo": 20}})", "sounds.json: m.tempo: must be between 40 and 240, got 20"},
    {"scale", R"({"m": {"kind": "music", "scale": "blues"}})",
     "sounds.json: m.scale: expected one of major, minor, got \"blues\""},
    {"an effect's field", R"({"m": {"kind": "music", "duration": 2}})", "sounds.json: m.duration: unknown field"},
};

class BadMusicTest : public ::testing::TestWithParam<BadMusic> {};

TEST_P(BadMusicTest, NamesTheLoopAndTheField) {
    auto parsed = ParseSoundLibrary("sounds.json", GetParam().json);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.Fault().message.rfind(GetParam().error, 0), 0u) << parsed.Fault().message;
}

INSTANTIATE_TEST_SUITE_P(Music, BadMusicTest, ::testing::ValuesIn(kBadMusic),
                         [](const ::testing::TestParamInfo<BadMusic> &info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::replace(name.begin(), name.end(), '\'', '_');
                             return name;
                         });

TEST(SoundLibrary, MusicEntriesAreReadBesideTheEffects) {
    auto parsed = ParseSoundLibrary("sounds.json", R"({"shot": {"kind": "effect", "duration": 0.1},
        "calm": {"kind": "music", "tempo": 90, "root": 50, "scale": "major", "chords": [1, 5], "bass": "x.o.",
                 "lead": "1-5.", "padWave": "saw", "volume": 0.3}})");
    ASSERT_TRUE(parsed) << parsed.Fault().message;
    ASSERT_EQ(parsed.Value().effects.size(), 1u);
    ASSERT_EQ(parsed.Value().music.size(), 1u);
    const MusicDesc &calm = parsed.Value().music[0].second;
    EXPECT_EQ(parsed.Value().music[0].first, "calm");
    EXPECT_FLOAT_EQ(calm.tempo, 90.0f);
    EXPECT_EQ(calm.root, 50);
    EXPECT_EQ(calm.scale, MusicScale::Major);
    EXPECT_EQ(calm.chords, (std::vector<int>{1, 5}));
    EXPECT_EQ(calm.bass, "x.o.");
    EXPECT_EQ(calm.lead, "1-5.");
    EXPECT_EQ(calm.padWave, Wave::Saw);
    EXPECT_EQ(calm.hat, MusicDesc{}.hat); // missing keys keep the defaults
}

// The bus at a low rate, with loops of one level each so what it does to the level reads directly.
class MusicBusTest : public ::testing::Test {
protected:
    static constexpr int kChannels = 2;

    MusicBusTest() : bus(kRate, 1.0f), calm(64, 1000), intense(64, 3000) {}

    // Renders `seconds` of music with effects at `effect` (a constant level, as a share of full scale) mixed over
    // it, as the device does; returns the music left in each frame once ducked.
    std::vector<float> Run(float seconds, float effect = 0.0f) {
        const auto frames = static_cast<std::size_t>(seconds * kRate);
        std::vector<float> music;
        std::vector<int16_t> buffer(256 * kChannels);
        const auto effectSample = static_cast<int16_t>(std::lround(effect * 32767.0f));
        for (std::size_t done = 0; done < frames; done += 256) {
            std::fill(buffer.begin(), buffer.end(), int16_t{0});
            bus.Render(buffer.data(), 256, kChannels);
            for (int16_t &sample : buffer)
                sample = static_cast<int16_t>(sample + effectSample);
            bus.Duck(buffer.data(), 256, kChannels);
            for (std::size_t f = 0; f < 256; ++f)
                music.push_back(static_cast<float>(buffer[f * kChannels] - effectSample));
        }
        return music;
    }

    static float LargestStep(const std::vector<float> &levels) {
        float largest = 0.0f;
        for (std::size_t i = 1; i < levels.size(); ++i)
            largest = std::max(largest, std::fabs(levels[i] - levels[i - 1]));
        return largest;
    }

    MusicMixer::Track Track(const std::vector<int16_t> &samples) { return {samples.data(), samples.size()}; }

    MusicMixer bus;
    std::vector<int16_t> calm, intense;
};

TEST_F(MusicBusTest, LoudEffectsDipTheMusicSmoothlyAndItComesBackAfter) {
    bus.Play(Track(calm), {});
    bus.SetVolume(1.0f);
    const std::vector<float> before = Run(0.5f);
    EXPECT_NEAR(before.back(), 1000.0f, 2.0f) << "no effects, no dip";
    const std::vector<float> under = Run(0.5f, MusicMixer::kFullDuckLevel);
    EXPECT_NEAR(under.back(), 1000.0f * MusicMixer::kDuckedGain, 10.0f);
    const std::vector<float> after = Run(2.0f);
    EXPECT_NEAR(after.back(), 1000.0f, 5.0f);
    // A quieter effect dips it less.
    const std::vector<float> soft = Run(0.5f, MusicMixer::kFullDuckLevel / 4.0f);
    EXPECT_GT(soft.back(), 800.0f);
    EXPECT_LT(soft.back(), 950.0f);
    for (const auto *part : {&under, &after, &soft})
        EXPECT_LT(LargestStep(*part), 15.0f) << "a step of the music's level this size is a click";
}

TEST_F(MusicBusTest, VolumeAndIntensityRampAndAnotherLoopWaitsForTheOldOneToFade) {
    bus.Play(Track(calm), Track(intense));
    bus.SetVolume(1.0f);
    std::vector<float> levels = Run(0.3f);
    EXPECT_NEAR(levels.back(), 1000.0f, 2.0f);
    EXPECT_LT(levels.front(), 200.0f) << "the music fades in";
    bus.SetIntense(true);
    levels = Run(5.0f);
    EXPECT_NEAR(levels.back(), 3000.0f, 5.0f);
    EXPECT_LT(LargestStep(levels), 15.0f);
    bus.SetVolume(0.0f);
    levels = Run(0.3f);
    EXPECT_NEAR(levels.back(), 0.0f, 1.0f);
    EXPECT_LT(LargestStep(levels), 200.0f) << "off at once, but not in one step";
    bus.SetVolume(1.0f);
    Run(0.3f);
    // A new loop: the old one fades out before it starts, from its first sample.
    std::vector<int16_t> rising(64);
    for (std::size_t i = 0; i < rising.size(); ++i)
        rising[i] = static_cast<int16_t>(100 * (i + 1));
    bus.Play(Track(rising), {});
    EXPECT_TRUE(bus.Playing());
    levels = Run(1.0f);
    EXPECT_LT(LargestStep({levels.begin(), levels.begin() + 400}), 200.0f);
    bus.Stop();
    EXPECT_FALSE(bus.Playing());
    levels = Run(0.5f);
    EXPECT_EQ(levels.back(), 0.0f);
}

} // namespace
} // namespace platform
