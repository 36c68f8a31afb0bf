#pragma once
// Plays a character's procedural clips from a small state machine driven by named bool and trigger parameters
// (see AnimationDefinition.h for the content format). Clips are applied in the late frame step.
//
// - The definition comes from `controller` (content/animation/<controller>.json, through LoadAnimationDefinition) at
//   creation, or is given in code with SetDefinition. Parameters start false; the state starts at the default.
//   A definition given in code is run-time state: spawned copies get theirs from `controller`.
// - Children are written relative to the rest pose they had when the controller first started; the object itself
//   ("" in a clip) relative to the pose it had when the state began. Only what the current clip animates is
//   written, so an object's own transform is left alone unless a clip moves it. A clip that moves the object itself
//   holds it at that pose plus the clip's offsets: meant for objects nothing else moves meanwhile (a camera on its
//   rig, a dying enemy).
// - Disabled (SetEnabled(false)), the controller keeps its parameters and state but plays nothing, and what it
//   animated goes back to rest.
// - Off-screen (outside the engine's AnimationView) the state machine runs on but its parts are not written; a clip
//   that moves the object itself always plays. The clips' offsets are shared by every controller of a definition,
//   and so are the poses they write on parts that rest alike, as a template's copies do (ClipPoseCache).
// - A crowd member whose parts rest as one of those shared sets, and below whose parts there is nothing but what
//   only draws them (classes given to CountAsDrawing, at least one), does not write its parts at all: they are
//   posed where they are drawn (Transform::SetPosedFrom). Their world values, and those of everything below them,
//   read as they would had they been written; their local values read as their rest. Anything else below a part
//   (a collider, something that spawns from where a part is) keeps the parts written, as do members matching no
//   shared set and the one-by-one reference (SetSharedPoses(false)). What lies below the parts is judged as the
//   controller binds them.
// - Asking for a parameter the definition lacks is logged once per name and otherwise ignored.

#include "platform/animation/AnimationDefinition.h"
#include "platform/animation/AnimationPose.h"
#include "platform/core/Behaviour.h"
#include "platform/core/SceneObject.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class AnimationController : public Behaviour {
    GAME_CLASS(AnimationController, Behaviour)
public:
    // A name under content/animation/, without ".json"; empty until a definition is given in code.
    std::string controller;

    // Replaces the definition: parameters reset, the default state starts. Null stops playing.
    void SetDefinition(std::shared_ptr<const AnimationDefinition> definition);
    const AnimationDefinition *Definition() const { return _definition.get(); }

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    // Stays set until a transition uses it.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    // The current state's name; empty with no definition.
    std::string_view CurrentState() const;
    // Game seconds since the current state began.
    float StateTime() const { return _stateTime; }

    // Off, each controller composes the poses it writes itself rather than writing the ones its definition shares
    // (the reference the shared ones are checked against).
    static void SetSharedPoses(bool shared) { _sharedPoses = shared; }
    // Components of this class (or derived from it) only draw their object from its world values.
    static void CountAsDrawing(const ClassInfo &component);
    // Whether the parts are posed where they are drawn rather than written.
    bool PosesWhereDrawn() const { return _posing && _sharedPoses; }

    // At load: the controller file parses and every path it animates is a child of this object.
    Result<void> CheckContent() const;
    // The same test for a definition given in code.
    Result<void> CheckDefinition(const AnimationDefinition &definition) const;

    ~AnimationController() override;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    struct Target {
        // The part as it was bound, and its id: an object's memory stays in its slot, so while the object there
        // still has that id it is the part, and writing to it every frame needs no look-up in the scene's tables.
        SceneObject *object = nullptr;
        SlotId id;
        AnimationPose rest;
    };
    // The part, or null once it is gone.
    static SceneObject *Live(const Target &target);
    Target &TargetAt(std::size_t index) {
        return _targetCount <= kInlineTargets ? _inlineTargets[index] : _moreTargets[index];
    }
    const Target &TargetAt(std::size_t index) const {
        return _targetCount <= kInlineTargets ? _inlineTargets[index] : _moreTargets[index];
    }

    void LoadDefinition();
    void Bind();
    void EnterState(int state);
    bool FollowTransition();
    bool Holds(const AnimationTransition &transition) const;
    void ApplyClip();
    void RestoreClip();
    bool Seen() const;
    void Write(const Target &target, const AnimationClipTarget &parts, const AnimationPose &offset) const;
    static void Place(const Target &target, const AnimationClipTarget &parts, const AnimationPose &pose);
    // Whether every component below the parts only draws, and there is one.
    bool OnlyDrawnBelowParts() const;
    void Pose(bool posing);
    // The pose source of posed parts (Transform::PoseSource).
    static PoseAnswer PoseOf(const SceneObject &part, Vec3 &position, Quat &rotation, Vec3 &scale);
    const AnimationClip *CurrentClip() const;

    std::shared_ptr<const AnimationDefinition> _definition;
    std::vector<char> _bools;
    std::vector<char> _triggers;
    // A crowd member's parts (the enemies have two) are kept in the controller itself, which the frame reads anyway:
    // one memory read fewer per member and frame. A definition with more parts keeps them in _moreTargets.
    static constexpr std::size_t kInlineTargets = 2;
    std::array<Target, kInlineTargets> _inlineTargets{};
    std::vector<Target> _moreTargets;
    std::size_t _targetCount = 0;
    // The definition's shared set of rest poses this controller's parts rest as, or -1 (ClipPoseCache).
    int _restSet = -1;
    int _state = -1;
    // The current clip moves the object itself (so it plays whether seen or not); set as the state begins.
    bool _clipMovesObject = false;
    float _clipTime = 0.0f;
    // Posing: the clip and clip time the parts were last seen at, which is what they are drawn in (as written parts
    // keep the last pose written), or no clip: standing as their transforms say.
    bool _posing = false;
    int _shownClip = -1;
    float _shownTime = 0.0f;
    float _stateTime = 0.0f;
    bool _bound = false;
    bool _loadFailed = false;
    // Set when a trigger, a bool or the state changes: only then can a transition newly hold.
    bool _transitionsDue = true;
    static bool _sharedPoses;
};

} // namespace platform
