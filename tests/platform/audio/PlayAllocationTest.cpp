// Play runs every frame, so once clips are added it must not touch the heap. SDL is C and mixes on its own thread
// with malloc, so only our own allocations are counted.

#include "platform/audio/MixerAudio.h"
#include "platform/audio/SilentAudio.h"
#include "platform/core/Log.h"
#include "support/CountedNew.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Plays known clips, an unknown clip (already reported once) and music, many times over.
long AllocationsInSteadyPlay(Audio &audio) {
    audio.AddClip("shot", SoundDesc{});
    audio.Play("typo", 1.0f); // first report may allocate
    const long before = testsupport::AllocationsSoFar();
    for (int i = 0; i < 200; ++i) {
        audio.Play("shot", 0.5f);
        audio.Play("typo", 0.5f);
        audio.PlayMusic("shot", 0.3f);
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
