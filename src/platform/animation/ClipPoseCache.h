#pragma once
// The offsets a clip gives its targets at a clip time, remembered per clip and time. A crowd's controllers share one
// definition and, stepped by the same frame times from the start of their state, walk through the same few clip
// times, so each offset is computed once for all of them rather than once per member. The offsets are a function of
// the clip and the time only, so a remembered one is exactly what computing it again would give.
//
// Direct-mapped by the time's bits: a time met again within a few dozen others is found, anything else is computed
// (as it always was) and takes its slot. Storage is taken the first time a clip plays; nothing is allocated after.

#include "platform/animation/AnimationPose.h"

#include <cstdint>
#include <vector>

namespace platform {

struct AnimationClip;

class ClipPoseCache {
public:
    // The offset of each of the clip's targets (in the order of clip.targets) at time t, t already wrapped or held.
    const AnimationPose *Offsets(const AnimationClip &clip, float t);

    // The offsets computed afresh, into out (one per clip target).
    static void Compute(const AnimationClip &clip, float t, AnimationPose *out);

private:
    static constexpr std::uint32_t kSlots = 64;
    void Prepare(const AnimationClip &clip);

    std::size_t _perSlot = 0;
    bool _prepared = false;
    std::vector<std::uint32_t> _timeBits;
    std::vector<char> _used;
    std::vector<AnimationPose> _offsets;
};

} // namespace platform
