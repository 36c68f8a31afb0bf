#pragma once
// An animation controller as content describes it (content/animation/<name>.json): parameters, procedural clips
// and a state machine over them.
//
//   {
//     "bools": ["IsRunning"],
//     "triggers": ["Attack", "Death"],
//     "default": "Idle",
//     "clips": {
//       "idle": {"duration": 2, "loop": true, "channels": [
//         {"path": "Body", "kind": "bob", "amplitude": 0.05, "frequency": 0.5},
//         {"path": "Body/ArmL", "kind": "swing", "axis": [1, 0, 0], "amplitude": 20, "frequency": 1, "phase": 0.5}]},
//       "die": {"duration": 0.6, "loop": false, "channels": [{"path": "", "kind": "tilt", "amplitude": 90}]}
//     },
//     "states": {
//       "Idle": {"clip": "idle", "transitions": [{"to": "Run", "bool": "IsRunning", "value": true}]},
//       "Attack": {"clip": "attack", "next": "Idle"},
//       "Death": {"clip": "die"}
//     },
//     "anyState": [{"to": "Death", "trigger": "Death"}, {"to": "Attack", "trigger": "Attack"}]
//   }
//
// Channels move a child transform by its path of child names ("" is the animated object itself), relative to where
// it rests. With w = sin(2 pi (frequency t + phase)) (phase in cycles) and r the clip's progress eased 0 to 1:
//   bob     position += axis (default y) * amplitude * w
//   swing   rotation about axis (default x) by amplitude * w degrees
//   spin    rotation about axis (default y) by 360 (frequency t + phase) degrees
//   squash  scale along axis (default y) by 1 + amplitude * w, across it by 1 - amplitude * w / 2
//   tilt    rotation about axis (default x) by amplitude * r degrees
//   move    position += offset * r
// Clip time is game time. A looping clip wraps; a clip that does not loop holds its last pose. A state's "next"
// follows once its clip's duration has passed. Each frame the first transition whose condition holds is taken: any
// state's first, then the state's own, in order. A trigger stays set until a transition uses it up.

#include "platform/animation/ClipPoseCache.h"
#include "platform/core/Result.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class AnimationChannelKind : std::uint8_t { Bob, Swing, Spin, Squash, Tilt, Move };

struct AnimationChannel {
    AnimationChannelKind kind = AnimationChannelKind::Bob;
    int target = 0; // index into AnimationDefinition::targets
    Vec3 axis{0.0f, 1.0f, 0.0f};
    Vec3 offset{0.0f};
    float amplitude = 0.0f;
    float frequency = 1.0f;
    float phase = 0.0f;
};

// What one clip writes on one target, so that nothing else of that transform is touched.
struct AnimationClipTarget {
    int target = 0;
    bool position = false;
    bool rotation = false;
    bool scale = false;
};

struct AnimationClip {
    std::string name;
    float duration = 1.0f;
    bool loop = true;
    std::vector<AnimationChannel> channels;
    std::vector<AnimationClipTarget> targets;
};

enum class AnimationCondition : std::uint8_t { Trigger, BoolTrue, BoolFalse };

struct AnimationTransition {
    int to = 0;
    AnimationCondition condition = AnimationCondition::Trigger;
    int parameter = 0; // index into bools or triggers
};

struct AnimationState {
    std::string name;
    int clip = -1; // none: the state holds the rest pose
    int next = -1; // the state that follows once the clip has played, or none
    std::vector<AnimationTransition> transitions;
};

struct AnimationDefinition {
    std::string file;
    std::vector<std::string> bools;
    std::vector<std::string> triggers;
    // Every path animated by any clip, once.
    std::vector<std::string> targets;
    std::vector<AnimationClip> clips;
    std::vector<AnimationState> states;
    std::vector<AnimationTransition> anyState;
    int defaultState = 0;

    // -1 when there is none of that name.
    int FindBool(std::string_view name) const;
    int FindTrigger(std::string_view name) const;
    int FindState(std::string_view name) const;

    // A parameter the game asked for that this controller lacks: a warning the first time each name is asked for
    // (across every controller sharing the definition), so a content fault costs one line, not one per frame.
    void ReportUnknownParameter(std::string_view name, const char *kind) const;
    // A warning logged only the first time its key is seen for this definition.
    void WarnOnce(std::string_view key, std::string_view text) const;

    // The offsets of clip `clip` at clip time t, shared by every controller playing this definition.
    const AnimationPose *ClipOffsets(int clip, float t) const;

    // The shared set of rest poses that restOf(i) (the rest pose of target i, for every target) is, taken if new:
    // its index, or -1 when the sets are full or a target is the object itself (whose rest changes with each state).
    template <typename RestOf> int RestSet(RestOf restOf) const;
    // The poses clip `clip` writes at clip time t on parts resting as rest set `restSet`, per clip target.
    const AnimationPose *ClipPoses(int clip, float t, int restSet) const;

private:
    ClipPoseCache &CacheOf(int clip) const;

    mutable std::vector<ClipPoseCache> _poseCaches;
    // The rest sets, each one pose per target.
    mutable std::vector<AnimationPose> _restSets;
    mutable std::set<std::string, std::less<>> _unknownParameters;
    mutable std::set<std::string, std::less<>> _warned;
};

template <typename RestOf> int AnimationDefinition::RestSet(RestOf restOf) const {
    const std::size_t count = targets.size();
    for (const std::string &path : targets)
        if (path.empty())
            return -1;
    const std::size_t sets = count > 0 ? _restSets.size() / count : 0;
    for (std::size_t set = 0; set < sets; ++set) {
        bool same = true;
        // By bits: a set's poses are exactly what its members' own composing would give.
        for (std::size_t i = 0; i < count && same; ++i)
            same = std::memcmp(&_restSets[set * count + i], &restOf(i), sizeof(AnimationPose)) == 0;
        if (same)
            return static_cast<int>(set);
    }
    if (count == 0 || sets >= static_cast<std::size_t>(ClipPoseCache::kRestSets))
        return -1;
    for (std::size_t i = 0; i < count; ++i)
        _restSets.push_back(restOf(i));
    return static_cast<int>(sets);
}

// Errors name the file and the place: "animation/player.json: state \"Run\": transitions[0]: unknown bool ...".
Result<std::shared_ptr<const AnimationDefinition>> ParseAnimationDefinition(std::string_view file,
                                                                            std::string_view json);

} // namespace platform
