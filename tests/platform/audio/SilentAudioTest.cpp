#include "platform/audio/SilentAudio.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class SilentAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio.AddClip("shoot", SoundDesc{});
        audio.AddClip("coin", SoundDesc{});
        audio.AddMusic("calm", MusicDesc{});
        audio.AddMusic("boss", MusicDesc{});
    }

    // Declared before audio, so it is built first and destroyed last: whatever audio logs in its
    // lifetime is captured. SetUp must log nothing, because a test below counts the lines exactly.
    LogCapture log;
    SilentAudio audio;
};

TEST_F(SilentAudioTest, RecordsEveryPlayInOrder) {
    audio.Play("shoot", 0.5f);
    audio.Play("coin", 1.0f);
    audio.Play("shoot", 3.0f); // clamped like the device would
    ASSERT_EQ(audio.Plays().size(), 3u);
    EXPECT_EQ(audio.Plays()[0].clip, "shoot");
    EXPECT_FLOAT_EQ(audio.Plays()[0].volume, 0.5f);
    EXPECT_EQ(audio.Plays()[1].clip, "coin");
    EXPECT_FLOAT_EQ(audio.Plays()[2].volume, 1.0f);
    audio.ClearPlays();
    EXPECT_TRUE(audio.Plays().empty());
    audio.Play("coin", 0.25f);
    EXPECT_EQ(audio.Plays().size(), 1u);
}

// Effects and music share one report per name: five refused calls with three distinct names leave
// three log lines.
TEST_F(SilentAudioTest, UnknownClipsAreLoggedOncePerNameAndNotPlayed) {
    audio.Play("explosion", 1.0f);
    audio.Play("explosion", 1.0f);
    audio.PlayMusic("explosion", "", 1.0f);
    audio.PlayMusic("shoot", "", 1.0f); // an effect is not a music loop
    audio.Play("laser", 1.0f);
    EXPECT_TRUE(audio.Plays().empty());
    EXPECT_TRUE(audio.Music().empty());
    EXPECT_EQ(log.Count("\"explosion\""), 1);
    EXPECT_EQ(log.Count("\"laser\""), 1);
    EXPECT_EQ(log.Count("\"shoot\""), 1);
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
}

TEST_F(SilentAudioTest, MutedPlaysAreNotHeard) {
    audio.SetMuted(true);
    EXPECT_TRUE(audio.Muted());
    audio.Play("shoot", 1.0f);
    EXPECT_TRUE(audio.Plays().empty());
    audio.SetMuted(false);
    audio.Play("shoot", 1.0f);
    EXPECT_EQ(audio.Plays().size(), 1u);
}

TEST_F(SilentAudioTest, InvalidClipIsRefusedWithTheFieldNamed) {
    SoundDesc bad;
    bad.duration = -1.0f;
    audio.AddClip("broken", bad);
    EXPECT_FALSE(audio.HasClip("broken"));
    EXPECT_TRUE(log.Contains("clip \"broken\": duration: must be between 0 and 10 s, got -1"));
    EXPECT_TRUE(audio.HasClip("shoot"));
}

// The clip and loop are added again after being recorded, so the names in the record must outlive
// the entries they came from.
TEST_F(SilentAudioTest, ReplacingAClipKeepsRecordedNamesValid) {
    audio.Play("shoot", 1.0f);
    audio.PlayMusic("calm", "", 0.3f);
    SoundDesc louder;
    louder.volume = 1.0f;
    audio.AddClip("shoot", louder);
    audio.AddMusic("calm", MusicDesc{});
    EXPECT_EQ(audio.Plays()[0].clip, "shoot");
    EXPECT_EQ(audio.Music(), "calm");
}

TEST_F(SilentAudioTest, MusicReplacesTurnsIntenseAndStops) {
    audio.PlayMusic("boss", "", 0.4f);
    audio.PlayMusic("calm", "boss", 0.6f);
    EXPECT_EQ(audio.Music(), "calm");
    EXPECT_EQ(audio.IntenseMusic(), "boss");
    EXPECT_FLOAT_EQ(audio.MusicVolume(), 0.6f);
    audio.SetMusicIntense(true);
    EXPECT_TRUE(audio.MusicIntense());
    // The main loop is known and only the intense one is not, yet the whole call is refused, so
    // the earlier pair stays.
    audio.PlayMusic("calm", "missing", 0.6f);
    EXPECT_EQ(audio.IntenseMusic(), "boss") << "an unknown intense loop changes nothing";
    EXPECT_TRUE(audio.Plays().empty()); // music is not a one-shot play
    audio.StopMusic();
    EXPECT_TRUE(audio.Music().empty());
    EXPECT_FALSE(audio.MusicIntense());
}

TEST_F(SilentAudioTest, RecordStopsGrowingAtItsLimit) {
    // Ten plays past the limit must leave the size at the limit.
    for (size_t i = 0; i < SilentAudio::kMaxRecordedPlays + 10; ++i)
        audio.Play("coin", 1.0f);
    EXPECT_EQ(audio.Plays().size(), SilentAudio::kMaxRecordedPlays);
}

} // namespace
} // namespace platform
