#pragma once
// The offsets a clip gives its targets at a clip time, remembered per clip and time. A crowd's controllers share one
// definition and, stepped by the same frame times from the start of their state, walk through the same few clip
// times, so each offset is computed once for all of them rather than once per member. The offsets are a function of
// the clip and the time only, so a remembered one is exactly what computing it again would give.
//
// Direct-mapped by the time's bits: a time met again within a few dozen others is found, anything else is computed
// (as it always was) and takes its slot. Storage is taken the first time a clip plays; nothing is allocated after.
//
// The members of one template also rest alike: for each of a few shared sets of rest poses the slot keeps the poses
// the clip writes (rest plus offset, the rotation normalised as Transform::SetLocalRotation normalises it), so a
// member writes them as they are instead of composing its own.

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

    // How many sets of rest poses a clip keeps written poses for.
    static constexpr int kRestSets = 4;
    // The poses the clip writes at time t on parts resting at `rest` (one per definition target), which is shared
    // set `restSet` (below kRestSets): in the order of clip.targets.
    const AnimationPose *Poses(const AnimationClip &clip, float t, int restSet, const AnimationPose *rest);
    // rest (one per definition target) plus each clip target's offset, as a member writing its own would compose it.
    static void Compose(const AnimationClip &clip, const AnimationPose *offsets, const AnimationPose *rest,
                        AnimationPose *out);

private:
    static constexpr std::uint32_t kSlots = 64;
    void Prepare(const AnimationClip &clip);
    // The slot holding time t's offsets, computed there if it held another time.
    std::uint32_t Slot(const AnimationClip &clip, float t);

    std::size_t _perSlot = 0;
    bool _prepared = false;
    std::vector<std::uint32_t> _timeBits;
    std::vector<char> _used;
    std::vector<AnimationPose> _offsets;
    // Per slot, a bit for each rest set whose poses it holds for its time; the poses, taken when first asked for.
    std::vector<std::uint8_t> _posesMade;
    std::vector<AnimationPose> _poses;
};

} // namespace platform
