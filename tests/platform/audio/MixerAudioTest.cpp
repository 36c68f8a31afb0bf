#include "platform/audio/MixerAudio.h"

#include "platform/audio/SilentAudio.h"
#include "platform/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// Long enough that a clip is still playing when the test looks (the dummy driver consumes in real time).
SoundDesc LongTone() {
    SoundDesc desc;
    desc.duration = 5.0f;
    return desc;
}

class MixerAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dummy driver runs the whole mixer without a sound card.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        auto opened = MixerAudio::Open();
        ASSERT_TRUE(opened.Ok()) << opened.Fault().message;
        audio = std::move(opened.Value());
        audio->AddClip("tone", LongTone());
        audio->AddClip("blip", SoundDesc{});
        MusicDesc bar;
        bar.chords = {1};
        audio->AddMusic("bar", bar);
    }

    LogCapture log;
    std::unique_ptr<MixerAudio> audio;
};

TEST_F(MixerAudioTest, PlaysClipsOnFreeChannels) {
    EXPECT_TRUE(audio->HasClip("tone"));
    EXPECT_FALSE(audio->HasClip("missing"));
    audio->Play("tone", 0.8f);
    audio->Play("tone", 0.8f);
    EXPECT_EQ(audio->BusyEffectChannels(), 2);
    EXPECT_EQ(audio->DroppedPlays(), 0);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MixerAudioTest, DropsSoundsWhenEveryChannelIsBusy) {
    for (int i = 0; i < MixerAudio::kEffectChannels + 3; ++i)
        audio->Play("tone", 1.0f);
    EXPECT_EQ(audio->BusyEffectChannels(), MixerAudio::kEffectChannels);
    EXPECT_EQ(audio->DroppedPlays(), 3);
    // Music has its own bus, so a full mix never silences it.
    audio->PlayMusic("bar", "", 0.5f);
    EXPECT_TRUE(audio->MusicPlaying());
}

TEST_F(MixerAudioTest, AClipWithAMinimumIntervalStartsOncePerIntervalWhateverAsksForIt) {
    SoundDesc gem = LongTone();
    gem.minInterval = 5.0f;
    audio->AddClip("gem", gem);
    for (int i = 0; i < 6; ++i)
        audio->Play("gem", 1.0f);
    EXPECT_EQ(audio->BusyEffectChannels(), 1);
    EXPECT_EQ(audio->HeldBackPlays(), 5);
    // Other clips are not held back by it.
    audio->Play("tone", 1.0f);
    audio->Play("tone", 1.0f);
    EXPECT_EQ(audio->BusyEffectChannels(), 3);
    EXPECT_EQ(audio->HeldBackPlays(), 5);
    EXPECT_TRUE(audio->Limited());
}

TEST_F(MixerAudioTest, MutedPlaysNothingAndMusicKeepsItsPlace) {
    audio->PlayMusic("bar", "", 0.5f);
    audio->SetMuted(true);
    audio->Play("tone", 1.0f);
    EXPECT_EQ(audio->BusyEffectChannels(), 0);
    EXPECT_TRUE(audio->MusicPlaying());
    audio->SetMuted(false);
    audio->Play("tone", 1.0f);
    EXPECT_EQ(audio->BusyEffectChannels(), 1);
}

TEST_F(MixerAudioTest, MusicLoopsUntilStoppedAndSurvivesItsLoopBeingReplaced) {
    EXPECT_TRUE(audio->HasMusic("bar"));
    EXPECT_FALSE(audio->HasMusic("tone"));
    audio->PlayMusic("bar", "", 0.5f);
    EXPECT_TRUE(audio->MusicPlaying());
    MusicDesc faster;
    faster.tempo = 200.0f;
    faster.chords = {1};
    audio->AddMusic("bar", faster);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(50)); // the device's thread goes on reading while the loop is made again
    EXPECT_TRUE(audio->MusicPlaying());
    audio->StopMusic();
    EXPECT_FALSE(audio->MusicPlaying());
}

TEST_F(MixerAudioTest, UnknownAndInvalidClipsAreLoggedNotPlayed) {
    audio->Play("missing", 1.0f);
    audio->Play("missing", 1.0f);
    SoundDesc bad;
    bad.startFrequency = 0.0f;
    audio->AddClip("bad", bad);
    audio->Play("bad", 1.0f);
    EXPECT_EQ(audio->BusyEffectChannels(), 0);
    EXPECT_EQ(log.Count("\"missing\""), 1);
    EXPECT_TRUE(log.Contains("clip \"bad\": startFrequency: must be between 1 and 20000 Hz, got 0"));
}

TEST_F(MixerAudioTest, OnlyOneOwnerOfTheDevice) {
    auto second = MixerAudio::Open();
    EXPECT_FALSE(second.Ok());
    audio.reset();
    auto again = MixerAudio::Open();
    EXPECT_TRUE(again.Ok()) << again.Fault().message;
}

TEST(OpenAudioOrSilent, UsesTheDeviceWhenThereIsOne) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture log;
    std::unique_ptr<Audio> audio = OpenAudioOrSilent(true);
    EXPECT_NE(dynamic_cast<MixerAudio *>(audio.get()), nullptr);
    EXPECT_TRUE(audio->Muted());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(OpenAudioOrSilent, FallsBackToSilenceWithOneWarning) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    LogCapture log;
    std::unique_ptr<Audio> audio = OpenAudioOrSilent(false);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_NE(dynamic_cast<SilentAudio *>(audio.get()), nullptr);
    EXPECT_FALSE(audio->Muted());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.Contains("carrying on without sound"));
    // The fallback is a working Audio, not an inert one.
    audio->AddClip("coin", SoundDesc{});
    audio->Play("coin", 1.0f);
    EXPECT_EQ(dynamic_cast<SilentAudio *>(audio.get())->Plays().size(), 1u);
}

// What the process writes on its own stderr while `run` runs: libraries write there directly, past our log.
template <typename F> std::string StderrDuring(F run) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("stderr-" + std::to_string(getpid()) + ".txt")).string();
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int file = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return text;
}

TEST(OpenAudioOrSilent, AMissingAlsaDeviceSaysOnlyOurWarning) {
    // A device name no machine has: ALSA fails the same way with or without a sound card (and an SDL without ALSA
    // prints nothing either).
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "game-test-no-such-device", 1);
    LogCapture log;
    std::unique_ptr<Audio> audio;
    const std::string printed = StderrDuring([&] { audio = OpenAudioOrSilent(false); });
    unsetenv("AUDIODEV");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_NE(dynamic_cast<SilentAudio *>(audio.get()), nullptr);
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    EXPECT_TRUE(log.Contains("carrying on without sound"));
}

} // namespace
} // namespace platform
