/*
 * Plays an object's animation states: Bind finds the parts a definition names and keeps their rest
 * poses, and each late frame follows a transition or advances the clocks, then shows the current
 * clip. A clip is shown in one of three ways: left unwritten for PoseOf to answer when asked,
 * placed from poses shared by controllers with the same rest set, or composed with this
 * controller's own rest poses. RestoreClip puts the parts back at rest, and has to run while the
 * old state, definition and targets are still in place. Parameters only mark transitions as due;
 * the state changes later, in OnLateFrame.
 */
#include "platform/animation/AnimationController.h"

#include "platform/animation/AnimationLibrary.h"
#include "platform/animation/AnimationView.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SpareBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace platform {
namespace {

// How far beyond its object's position an animated part may reach and still be seen, per unit of scale.
constexpr float kSeenRadius = 3.0f;

// Names asked for while no definition is loaded, and controller files that failed: each logged once.
std::set<std::string, std::less<>> &Reported() {
    // Made on first use, so it is ready whoever logs first. The transparent comparison lets a
    // string_view be looked up without building a string.
    static std::set<std::string, std::less<>> reported;
    return reported;
}

void LogOnce(std::string_view key, LogLevel level, std::string_view text) {
    // Only the key counts: a different text under a key already reported is dropped.
    if (Reported().find(key) != Reported().end())
        return;
    Reported().emplace(key);
    Log::Write(level, "animation", text);
}

// The classes CountAsDrawing was given.
std::vector<const ClassInfo *> &DrawingClasses() {
    static std::vector<const ClassInfo *> classes;
    return classes;
}

bool OnlyDraws(const ClassInfo &info) {
    // IsA lets a registered class cover the classes derived from it.
    for (const ClassInfo *drawing : DrawingClasses())
        if (info.IsA(*drawing))
            return true;
    return false;
}

// Whether everything on `object` and below it only draws; `drawn` is set where something does.
bool OnlyDrawnFrom(const SceneObject &object, bool &drawn) {
    // An object without components passes but does not set `drawn`, so empty nodes neither prevent
    // posing nor justify it.
    for (const Component *component : object.Components()) {
        if (!OnlyDraws(component->Reflected()))
            return false;
        drawn = true;
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i)
        if (const SceneObject *child = object.Child(i); child && !OnlyDrawnFrom(*child, drawn))
            return false;
    return true;
}

// How many levels below the controller's object a part's path leads.
int DepthOf(std::string_view path) {
    // An empty path is the controller's own object and gives 0, "Body" gives 1 and "Body/Arm"
    // gives 2.
    return path.empty() ? 0 : 1 + static_cast<int>(std::count(path.begin(), path.end(), '/'));
}

// A part deeper than this keeps its whole controller from posing, as OnlyDrawnBelowParts then
// answers false.
constexpr int kDeepestPosed = 255;

} // namespace

GAME_REGISTER(AnimationController) {
    c.OnePerObject();
    c.Field("controller", &AnimationController::controller);
    c.Check(&AnimationController::CheckContent);
}

// Definition and binding ----------------------------------------------------------------------------------------------

AnimationController::~AnimationController() {
    // Takes the marks off the parts while the target list still exists, so that no transform goes
    // on looking for a controller that is gone. The buffers are given up only afterwards.
    if (_posing)
        Pose(false);
    SpareBuffers<char>::Give(_bools);
    SpareBuffers<char>::Give(_triggers);
    SpareBuffers<Target>::Give(_moreTargets);
}

void AnimationController::SetDefinition(std::shared_ptr<const AnimationDefinition> definition) {
    // Restoring and unposing both read the old definition and targets, so they come before
    // anything is replaced.
    RestoreClip();
    if (_posing)
        Pose(false);
    _definition = std::move(definition);
    _bound = false;
    // With no current state, the RestoreClip inside the first EnterState finds no clip and leaves
    // the new parts alone.
    _state = -1;
    _transitionsDue = true;
    _clipMovesObject = false;
    _moreTargets.clear();
    _targetCount = 0;
    _restSet = -1;
    const std::size_t bools = _definition ? _definition->bools.size() : 0;
    const std::size_t triggers = _definition ? _definition->triggers.size() : 0;
    SpareBuffers<char>::Reserve(_bools, bools);
    SpareBuffers<char>::Reserve(_triggers, triggers);
    // All parameters start again at false: bools and triggers set under the old definition are
    // lost.
    _bools.assign(bools, 0);
    _triggers.assign(triggers, 0);
    // An inactive controller is bound later, by OnEnable.
    if (IsActive())
        Bind();
}

void AnimationController::LoadDefinition() {
    // A failed load is remembered, so setting a parameter every frame does not read the file again
    // each time.
    if (_definition || _loadFailed || controller.empty())
        return;
    ContentLibrary *content = HasContext() ? Context().Content() : nullptr;
    if (!content) {
        _loadFailed = true;
        LogOnce(controller, LogLevel::Error, "no content to read animation controller \"" + controller + "\" from");
        return;
    }
    Result<std::shared_ptr<const AnimationDefinition>> loaded = LoadAnimationDefinition(*content, controller);
    if (!loaded) {
        _loadFailed = true;
        LogOnce(controller, LogLevel::Error, loaded.Fault().message);
        return;
    }
    SetDefinition(loaded.Value());
}

SceneObject *AnimationController::Live(const Target &target) {
    // A pointer alone could lead to another object that has since taken the slot; its id differs,
    // and the part then counts as gone.
    return target.object && target.object->Id() == target.id ? target.object : nullptr;
}

void AnimationController::Bind() {
    // Binds once per definition. A later enable therefore keeps the rest poses and the current
    // state.
    if (_bound || !_definition)
        return;
    _bound = true;
    _targetCount = _definition->targets.size();
    // Small target lists stay inside the controller; a longer one moves as a whole to the spare
    // buffer.
    if (_targetCount > kInlineTargets) {
        SpareBuffers<Target>::Reserve(_moreTargets, _targetCount);
        _moreTargets.resize(_targetCount);
    }
    for (std::size_t i = 0; i < _targetCount; ++i) {
        const std::string &path = _definition->targets[i];
        Target &target = TargetAt(i);
        target = Target{};
        SceneObject *object = path.empty() ? &Object() : Object().FindChild(path);
        // A missing child is not fatal: its target stays null, Live skips it, and the other parts
        // are animated.
        if (!object)
            _definition->WarnOnce(path, _definition->file + ": " + Object().Name() + " has no child \"" + path +
                                            "\"; that part stays still");
        target.object = object;
        target.id = object ? object->Id() : SlotId{};
        if (object) {
            const Transform &t = object->GetTransform();
            target.rest = {t.LocalPosition(), t.LocalRotation(), t.LocalScale()};
        }
    }
    // Looks up the set of rest poses that matches these parts. A negative answer rules out shared
    // poses and posing, and ApplyClip then composes each part by itself.
    _restSet = _definition->RestSet([this](std::size_t i) -> const AnimationPose & { return TargetAt(i).rest; });
    // Decided before the first state is entered, and not reconsidered until the next binding.
    Pose(_restSet >= 0 && OnlyDrawnBelowParts());
    EnterState(_definition->defaultState);
}

void AnimationController::CountAsDrawing(const ClassInfo &component) {
    // A class already covered, directly or through a base, is not added twice. Controllers bound
    // earlier keep their decision, so classes should be registered before anything binds.
    if (!OnlyDraws(component))
        DrawingClasses().push_back(&component);
}

bool AnimationController::OnlyDrawnBelowParts() const {
    bool drawn = false;
    for (std::size_t i = 0; i < _targetCount; ++i) {
        const SceneObject *object = Live(TargetAt(i));
        // Parts that are gone do not count against posing. If nothing draws at all, the answer is
        // still false.
        if (object && (DepthOf(_definition->targets[i]) > kDeepestPosed || !OnlyDrawnFrom(*object, drawn)))
            return false;
    }
    return drawn;
}

void AnimationController::Pose(bool posing) {
    _posing = posing;
    // Forgets the shown clip, so the next ApplyClip counts as a change even at the same clip and
    // time.
    _shownClip = -1;
    // The source is set before any part is marked, so a marked transform always has someone to
    // ask.
    if (posing)
        Transform::SetPoseSource(&PoseOf);
    for (std::size_t i = 0; i < _targetCount; ++i)
        if (SceneObject *object = Live(TargetAt(i))) {
            // The mark is the number of parents between the part and this controller; 0 takes it
            // off.
            const int levels = posing ? DepthOf(_definition->targets[i]) : 0;
            if (object->GetTransform().PosedFrom() != levels)
                object->GetTransform().SetPosedFrom(levels);
        }
}

PoseAnswer AnimationController::PoseOf(const SceneObject &part, Vec3 &position, Quat &rotation, Vec3 &scale) {
    const SceneObject *owner = &part;
    // Climbs by the part's mark: "Body/Arm" is marked 2, so two steps up lead to the object with
    // the controller.
    for (int level = part.GetTransform().PosedFrom(); level > 0 && owner; --level)
        owner = owner->Parent();
    const AnimationController *controller = owner ? owner->Get<AnimationController>() : nullptr;
    if (!controller || !controller->_posing)
        return PoseAnswer::NotPosed;
    // The target count stands for "not found", and the loop stops as soon as a match replaces it.
    std::size_t target = controller->_targetCount;
    for (std::size_t i = 0; i < controller->_targetCount && target == controller->_targetCount; ++i)
        if (Live(controller->TargetAt(i)) == &part)
            target = i;
    if (target == controller->_targetCount)
        return PoseAnswer::NotPosed;
    // The part belongs to this controller but no clip is shown, as after RestoreClip, so its
    // stored transform is the right answer.
    if (!_sharedPoses || controller->_shownClip < 0)
        return PoseAnswer::AsStored;
    const AnimationClip &clip = controller->_definition->clips[static_cast<std::size_t>(controller->_shownClip)];
    for (std::size_t i = 0; i < clip.targets.size(); ++i) {
        const AnimationClipTarget &parts = clip.targets[i];
        if (static_cast<std::size_t>(parts.target) != target)
            continue;
        // What writing the pose would have set, over what is stored.
        const AnimationPose &pose =
            controller->_definition->ClipPoses(controller->_shownClip, controller->_shownTime, controller->_restSet)[i];
        // Poses are listed in the order of the clip's parts, not of the definition's targets.
        // Channels the clip leaves out keep the values the caller passed in.
        if (parts.position)
            position = pose.position;
        if (parts.rotation)
            rotation = pose.rotation;
        if (parts.scale)
            scale = pose.scale;
        return PoseAnswer::Posed;
    }
    // The shown clip does not animate this part.
    return PoseAnswer::AsStored;
}

void AnimationController::OnCreate() {
    LoadDefinition();
}

void AnimationController::OnEnable() {
    // Covers a controller that was not active at creation. Both calls return at once when their
    // work is already done.
    LoadDefinition();
    Bind();
}

void AnimationController::OnDisable() {
    // Only the pose goes back to rest; state and clocks are kept, so enabling again continues from
    // there.
    RestoreClip();
}

// Parameters --------------------------------------------------------------------------------------------------------

void AnimationController::SetBool(std::string_view name, bool value) {
    // A parameter may be set before OnCreate has run, so the definition is loaded here if need be.
    LoadDefinition();
    const int index = _definition ? _definition->FindBool(name) : -1;
    if (index < 0) {
        if (_definition)
            _definition->ReportUnknownParameter(name, "bool");
        else
            LogOnce(name, LogLevel::Warning, "bool \"" + std::string(name) + "\" set on a controller with no states");
        return;
    }
    char &held = _bools[static_cast<std::size_t>(index)];
    // Setting the same value again cannot make a new transition hold, so it does not cause a
    // search.
    if (held != static_cast<char>(value))
        _transitionsDue = true;
    held = value;
}

bool AnimationController::GetBool(std::string_view name) const {
    // Being const, this does not load the definition; before that, every bool reads as false.
    const int index = _definition ? _definition->FindBool(name) : -1;
    if (index < 0) {
        if (_definition)
            _definition->ReportUnknownParameter(name, "bool");
        return false;
    }
    return _bools[static_cast<std::size_t>(index)] != 0;
}

void AnimationController::SetTrigger(std::string_view name) {
    LoadDefinition();
    const int index = _definition ? _definition->FindTrigger(name) : -1;
    if (index < 0) {
        if (_definition)
            _definition->ReportUnknownParameter(name, "trigger");
        else
            LogOnce(name, LogLevel::Warning,
                    "trigger \"" + std::string(name) + "\" set on a controller with no states");
        return;
    }
    // Stays set until a transition uses it or ResetTrigger clears it, so it can wait for a state
    // that listens to it.
    _triggers[static_cast<std::size_t>(index)] = 1;
    _transitionsDue = true;
}

void AnimationController::ResetTrigger(std::string_view name) {
    const int index = _definition ? _definition->FindTrigger(name) : -1;
    // No transition becomes due, since clearing a trigger cannot make a condition hold. Unknown
    // names are ignored without a report.
    if (index >= 0)
        _triggers[static_cast<std::size_t>(index)] = 0;
}

std::string_view AnimationController::CurrentState() const {
    if (!_definition || _state < 0)
        return {};
    return _definition->states[static_cast<std::size_t>(_state)].name;
}

// State machine -------------------------------------------------------------------------------------------------------

const AnimationClip *AnimationController::CurrentClip() const {
    if (!_definition || _state < 0)
        return nullptr;
    // A negative clip index means a state without a clip, which shows nothing but can still be
    // left.
    const int clip = _definition->states[static_cast<std::size_t>(_state)].clip;
    return clip >= 0 ? &_definition->clips[static_cast<std::size_t>(clip)] : nullptr;
}

void AnimationController::EnterState(int state) {
    // Must come before the state changes, because it restores the parts of the current clip; parts
    // the new clip does not touch would otherwise stay in the old pose.
    RestoreClip();
    _state = state;
    _transitionsDue = true;
    // Two clocks, because a looping clip wraps its own time while the time in the state has to
    // keep growing.
    _clipTime = 0.0f;
    _stateTime = 0.0f;
    _clipMovesObject = false;
    // The object itself is animated from where it stands as the state begins.
    if (const AnimationClip *clip = CurrentClip())
        for (const AnimationClipTarget &part : clip->targets) {
            Target &target = TargetAt(static_cast<std::size_t>(part.target));
            const bool self = _definition->targets[static_cast<std::size_t>(part.target)].empty();
            _clipMovesObject = _clipMovesObject || self;
            // Only the object itself gets a new rest pose, as it may have moved since binding; the
            // other parts keep the one taken in Bind.
            if (const SceneObject *object = self ? Live(target) : nullptr) {
                const Transform &t = object->GetTransform();
                target.rest = {t.LocalPosition(), t.LocalRotation(), t.LocalScale()};
            }
        }
}

bool AnimationController::Holds(const AnimationTransition &transition) const {
    // An index into the triggers or the bools, depending on the condition, so it means nothing
    // without it.
    const auto p = static_cast<std::size_t>(transition.parameter);
    switch (transition.condition) {
    case AnimationCondition::Trigger:
        return _triggers[p] != 0;
    case AnimationCondition::BoolTrue:
        return _bools[p] != 0;
    case AnimationCondition::BoolFalse:
        return _bools[p] == 0;
    }
    return false;
}

bool AnimationController::FollowTransition() {
    // Which transition holds changes only with a trigger, a bool or the state; a crowd's controllers mostly see none.
    if (!_transitionsDue)
        return false;
    const AnimationTransition *taken = nullptr;
    // These come before the state's own transitions, and in each list the first that holds wins,
    // so the order in the definition is a priority.
    for (const AnimationTransition &t : _definition->anyState) {
        // A bool held true would restart its state every frame; only a trigger restarts the state it leads to.
        if ((t.to != _state || t.condition == AnimationCondition::Trigger) && Holds(t)) {
            taken = &t;
            break;
        }
    }
    if (!taken)
        for (const AnimationTransition &t : _definition->states[static_cast<std::size_t>(_state)].transitions)
            if (Holds(t)) {
                taken = &t;
                break;
            }
    if (!taken) {
        // Nothing holds, so the search rests until a parameter or the state changes.
        _transitionsDue = false;
        return false;
    }
    // Only the trigger that was used is cleared; others stay set for later states.
    if (taken->condition == AnimationCondition::Trigger)
        _triggers[static_cast<std::size_t>(taken->parameter)] = 0;
    // Marks transitions as due again, so a chain of them is followed one per frame.
    EnterState(taken->to);
    return true;
}

void AnimationController::OnLateFrame() {
    if (!_bound || _state < 0)
        return;
    // A frame that takes a transition adds no time, so the new clip is first shown at its start.
    if (!FollowTransition()) {
        const float dt = Context().GetTime().frameTime;
        _clipTime += dt;
        _stateTime += dt;
        const AnimationClip *clip = CurrentClip();
        const float duration = clip ? clip->duration : 0.0f;
        // With a duration of 0.5, a time of 0.53 wraps to 0.03. A zero duration is left out
        // because fmod by 0 gives NaN.
        if (clip && clip->loop && duration > 0.0f)
            _clipTime = std::fmod(_clipTime, duration);
        const int next = _definition->states[static_cast<std::size_t>(_state)].next;
        // Compared with the time in the state, since a looping clip's wrapped time never reaches
        // its duration. A state without a clip has duration 0 and moves on at its first frame
        // without a transition.
        if (next >= 0 && _stateTime >= duration)
            EnterState(next);
    }
    ApplyClip();
}

// Clips -------------------------------------------------------------------------------------------------------------

// Whether the clip's writes can be seen: on screen, or moving the object itself. The sphere is generous for the
// crowd's bodies (about a unit across) and covers a frame of camera motion, since the view is the last frame's.
bool AnimationController::Seen() const {
    const AnimationView *view = AnimationView::Of(Context());
    if (!view)
        return true;
    // An object moved by its own clip is written even off screen, or its position would stop
    // following the animation.
    if (_clipMovesObject)
        return true;
    const Transform &t = GetTransform();
    // A mirrored object has a negative scale, hence the absolute value. A scale of 2, -4, 1 gives
    // a radius of 12, and one below 1 still gives 3.
    const Vec3 scale = glm::abs(t.LossyScale());
    return view->Sees(t.Position(), kSeenRadius * std::max({scale.x, scale.y, scale.z, 1.0f}));
}

void AnimationController::ApplyClip() {
    const AnimationClip *clip = CurrentClip();
    // The clocks have already advanced, so a part that comes back into view shows the current
    // moment and not the one it left at.
    if (!clip || !Seen())
        return;
    // A clip that does not loop holds its last pose once its time runs past the end.
    const float t = clip->loop ? _clipTime : std::min(_clipTime, clip->duration);
    const int index = _definition->states[static_cast<std::size_t>(_state)].clip;
    if (_restSet >= 0 && _sharedPoses && _posing) {
        // Drawn from the pose: only what is below the parts needs to know it changed.
        std::uint32_t timeBits = 0;
        std::uint32_t shownBits = 0;
        std::memcpy(&timeBits, &t, sizeof timeBits);
        std::memcpy(&shownBits, &_shownTime, sizeof shownBits);
        // Compares the exact bits of the times. A clip held at its end gives the same bits each
        // frame, so nothing below the parts is told of a move.
        if (index != _shownClip || timeBits != shownBits) {
            _shownClip = index;
            _shownTime = t;
            GetTransform().DescendantsMoved();
        }
        return;
    }
    // The poses are already composed with the shared rest set, so each part only has to be placed.
    if (_restSet >= 0 && _sharedPoses) {
        const AnimationPose *poses = _definition->ClipPoses(index, t, _restSet);
        for (std::size_t i = 0; i < clip->targets.size(); ++i) {
            const AnimationClipTarget &part = clip->targets[i];
            Place(TargetAt(static_cast<std::size_t>(part.target)), part, poses[i]);
        }
        return;
    }
    // These are offsets, not finished poses: Write composes each with this controller's own rest
    // pose.
    const AnimationPose *offsets = _definition->ClipOffsets(index, t);
    for (std::size_t i = 0; i < clip->targets.size(); ++i) {
        const AnimationClipTarget &part = clip->targets[i];
        Write(TargetAt(static_cast<std::size_t>(part.target)), part, offsets[i]);
    }
}

void AnimationController::RestoreClip() {
    const AnimationClip *clip = CurrentClip();
    if (!clip || !_bound)
        return;
    // For posed parts this is what ends the clip: PoseOf answers with the stored transform from
    // now on.
    _shownClip = -1;
    // A default offset leaves the rest pose, and only the channels the clip animates are put back.
    for (const AnimationClipTarget &part : clip->targets)
        Write(TargetAt(static_cast<std::size_t>(part.target)), part, AnimationPose{});
}

void AnimationController::Write(const Target &target, const AnimationClipTarget &parts,
                                const AnimationPose &offset) const {
    Place(target, parts, Composed(target.rest, offset));
}

void AnimationController::Place(const Target &target, const AnimationClipTarget &parts, const AnimationPose &pose) {
    SceneObject *object = Live(target);
    if (!object)
        return;
    Transform &t = object->GetTransform();
    // Channels the clip does not animate are left alone, so other code can drive them without
    // being overwritten each frame.
    if (parts.position)
        t.SetLocalPosition(pose.position);
    if (parts.rotation)
        t.SetNormalizedLocalRotation(pose.rotation);
    if (parts.scale)
        t.SetLocalScale(pose.scale);
}

// One switch for all controllers. When it is off, PoseOf answers with stored transforms and
// ApplyClip writes composed offsets to each part.
bool AnimationController::_sharedPoses = true;

// Content checks ------------------------------------------------------------------------------------------------------

Result<void> AnimationController::CheckDefinition(const AnimationDefinition &definition) const {
    // Looks the paths up as Bind does, but treats a missing child as an error where Bind only
    // warns and plays on.
    for (const std::string &path : definition.targets)
        if (!path.empty() && !Object().FindChild(path))
            return Error{"controller: " + definition.file + " animates \"" + path + "\", which " + Object().Name() +
                         " does not have"};
    return Success();
}

Result<void> AnimationController::CheckContent() const {
    // An empty name is allowed: SetDefinition can supply the states without a file.
    if (controller.empty())
        return Success();
    // Without content on the engine (or without an engine: a scene made on its own) there is nothing to read the file
    // from; creation will log that.
    ContentLibrary *content = HasContext() ? Context().Content() : nullptr;
    if (!content)
        return Success();
    // Reads the file through the same loader as LoadDefinition, so a file that would fail at
    // creation is reported by the check.
    Result<std::shared_ptr<const AnimationDefinition>> loaded = LoadAnimationDefinition(*content, controller);
    if (!loaded)
        return Error{"controller: " + loaded.Fault().message};
    return CheckDefinition(*loaded.Value());
}

} // namespace platform
