/*
 * Evaluates a clip's channels at a given time and keeps the results in 64 slots picked by hashing
 * the time's bits. Slot finds or refills the slot for a time; Offsets hands out what it holds, and
 * Poses goes a step further by composing it with a shared set of rest poses, once per set until
 * the slot is refilled. Returned pointers lead into that storage, so a later call may overwrite or
 * move what they point to.
 */
#include "platform/animation/ClipPoseCache.h"

#include "platform/animation/AnimationDefinition.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

constexpr float kTwoPi = 6.28318530718f;
// Keeps a squash from flattening a part to nothing (and the pose from becoming singular).
constexpr float kMinScaleFactor = 0.01f;

float Eased(float progress) {
    // Clamping makes times past the clip's end hold the final value. Progress 0.25 gives 0.0625 *
    // 2.5, about 0.156, and 0.5 gives 0.5.
    const float t = std::clamp(progress, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Where the channel's target sits among the clip's targets.
std::size_t SlotOf(const AnimationClip &clip, int target) {
    for (std::size_t i = 0; i < clip.targets.size(); ++i)
        if (clip.targets[i].target == target)
            return i;
    return 0;
}

} // namespace

void ClipPoseCache::Compute(const AnimationClip &clip, float t, AnimationPose *out) {
    // A clip without a positive duration counts as finished, which also avoids dividing by zero.
    const float ramp = clip.duration > 0.0f ? Eased(t / clip.duration) : 1.0f;
    for (std::size_t i = 0; i < clip.targets.size(); ++i)
        out[i] = AnimationPose{};
    for (const AnimationChannel &channel : clip.channels) {
        // Channels sharing a target accumulate in one offset. Rotations multiply on the right, so
        // the order of channels matters.
        AnimationPose &offset = out[SlotOf(clip, channel.target)];
        const float cycles = channel.frequency * t + channel.phase;
        const float wave = std::sin(kTwoPi * cycles);
        switch (channel.kind) {
        case AnimationChannelKind::Bob:
            offset.position += channel.axis * (channel.amplitude * wave);
            break;
        case AnimationChannelKind::Move:
            offset.position += channel.offset * ramp;
            break;
        case AnimationChannelKind::Swing:
            offset.rotation = offset.rotation * glm::angleAxis(glm::radians(channel.amplitude * wave), channel.axis);
            break;
        case AnimationChannelKind::Spin:
            // Whole turns are dropped before scaling, which keeps the angle small however long the
            // clip runs: 2.25 cycles become a quarter turn.
            offset.rotation = offset.rotation * glm::angleAxis(kTwoPi * std::fmod(cycles, 1.0f), channel.axis);
            break;
        case AnimationChannelKind::Tilt:
            offset.rotation = offset.rotation * glm::angleAxis(glm::radians(channel.amplitude * ramp), channel.axis);
            break;
        case AnimationChannelKind::Squash: {
            const float v = channel.amplitude * wave;
            const Vec3 along = channel.axis;
            // Blends the two factors per component. With axis y and v = 0.2, y scales by 1.2 and x
            // and z by 0.9.
            const Vec3 factor = along * (1.0f + v) + (Vec3(1.0f) - along) * (1.0f - 0.5f * v);
            offset.scale *= glm::max(factor, Vec3(kMinScaleFactor));
            break;
        }
        }
    }
}

void ClipPoseCache::Prepare(const AnimationClip &clip) {
    _prepared = true;
    _perSlot = clip.targets.size();
    _timeBits.assign(kSlots, 0);
    _used.assign(kSlots, 0);
    _offsets.resize(kSlots * _perSlot);
}

std::uint32_t ClipPoseCache::Slot(const AnimationClip &clip, float t) {
    if (!_prepared)
        Prepare(clip);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &t, sizeof bits);
    // Fibonacci hashing: nearby times (which differ in their low bits) land in different slots.
    const std::uint32_t slot = (bits * 2654435769u) >> 26;
    // Different times can share a slot, so the bits must match. The used flag is needed because
    // time 0 has all-zero bits, the same value Prepare fills in.
    if (_used[slot] && _timeBits[slot] == bits)
        return slot;
    Compute(clip, t, _offsets.data() + slot * _perSlot);
    _used[slot] = 1;
    _timeBits[slot] = bits;
    // The composed poses belonged to the slot's previous time, so they are marked stale for every
    // rest set.
    if (!_posesMade.empty())
        _posesMade[slot] = 0;
    return slot;
}

const AnimationPose *ClipPoseCache::Offsets(const AnimationClip &clip, float t) {
    // The slot first: the first call prepares the storage.
    const std::uint32_t slot = Slot(clip, t);
    return _offsets.data() + slot * _perSlot;
}

void ClipPoseCache::Compose(const AnimationClip &clip, const AnimationPose *offsets, const AnimationPose *rest,
                            AnimationPose *out) {
    for (std::size_t i = 0; i < clip.targets.size(); ++i)
        out[i] = Composed(rest[static_cast<std::size_t>(clip.targets[i].target)], offsets[i]);
}

const AnimationPose *ClipPoseCache::Poses(const AnimationClip &clip, float t, int restSet, const AnimationPose *rest) {
    const std::uint32_t slot = Slot(clip, t);
    if (_posesMade.empty())
        _posesMade.assign(kSlots, 0);
    // Each set's poses follow the last one's, taken the first time the set plays: most definitions see one or two.
    const auto set = static_cast<std::size_t>(restSet);
    if (_poses.size() < (set + 1) * kSlots * _perSlot)
        _poses.resize((set + 1) * kSlots * _perSlot);
    // Sets are laid out one after another, 64 slots each: set 1, slot 5 with 3 targets starts at
    // (64 + 5) * 3 = 207.
    AnimationPose *poses = _poses.data() + (set * kSlots + slot) * _perSlot;
    const auto bit = static_cast<std::uint8_t>(1u << restSet);
    if (!(_posesMade[slot] & bit)) {
        Compose(clip, _offsets.data() + slot * _perSlot, rest, poses);
        _posesMade[slot] |= bit;
    }
    return poses;
}

} // namespace platform
