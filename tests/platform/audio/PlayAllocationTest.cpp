// Play runs every frame, so once clips are added it must not touch the heap. SDL is C and mixes on its own thread
// with malloc, so only our own allocations are counted.

#include "platform/audio/MixerAudio.h"
#include "platform/audio/SilentAudio.h"
#include "platform/core/Log.h"
#include "support/CountedNew.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Plays known clips, an unknown clip (already reported once) and music (turned intense, off and on), many times over.
long AllocationsInSteadyPlay(Audio &audio) {
    audio.AddClip("shot", SoundDesc{});
    MusicDesc music;
    music.chords = {1};
    audio.AddMusic("tune", music);
    audio.Play("typo", 1.0f);          // first report may allocate
    audio.PlayMusic("tune", "", 0.3f); // the first play makes the loop
    const long before = testsupport::AllocationsSoFar();
    for (int i = 0; i < 200; ++i) {
        audio.Play("shot", 0.5f);
        audio.Play("typo", 0.5f);
        audio.PlayMusic("tune", "", 0.3f);
        audio.SetMusicIntense(i % 2 == 0);
        audio.SetMusicOn(i % 3 != 0);
    }
    return testsupport::AllocationsSoFar() - before;
}

TEST(PlayAllocation, SilentAudioPlaysWithoutAllocating) {
    LogCapture log;
    SilentAudio audio;
    EXPECT_EQ(AllocationsInSteadyPlay(audio), 0);
}

TEST(PlayAllocation, MixerAudioPlaysWithoutAllocating) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture log;
    auto audio = MixerAudio::Open();
    ASSERT_TRUE(audio.Ok()) << audio.Fault().message;
    EXPECT_EQ(AllocationsInSteadyPlay(*audio.Value()), 0);
}

} // namespace
} // namespace platform
