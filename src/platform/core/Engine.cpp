/*
 * Runs the frame: it builds a requested level, advances the clocks, then calls behaviours,
 * physics, hooks and routines in one fixed order. The scene holds the behaviours and the engine
 * reads its step lists. The clock set early in the frame decides how many physics steps run and
 * which routines are due. Routines wait in a list owned here, tied to their owner by slot id, and
 * are destroyed when they finish or their owner goes.
 */
#include "platform/core/Engine.h"

#include "platform/core/Assert.h"
#include "platform/core/SpareBuffers.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Set by each new engine and cleared only by the engine it points at, so destroying an older one
// leaves it alone.
Engine *currentEngine = nullptr;

} // namespace

Engine::Engine() : _scene(*this), _physics(std::make_unique<NullPhysicsWorld>()) {
    _physics->_owner = this;
    currentEngine = this;
    _scene.SetListener(this);
}

Engine::~Engine() {
    // Routine frames are destroyed and the list emptied before the scene is cleared, so a removal
    // reported during the clearing finds no handle to destroy a second time.
    for (RoutineEntry &entry : _routines)
        entry.handle.destroy();
    _routines.clear();
    _scene.Clear(false);
    _scene.SetListener(nullptr);
    if (currentEngine == this)
        currentEngine = nullptr;
}

Engine &Engine::Current() {
    GAME_ASSERT(currentEngine, "no engine exists");
    return *currentEngine;
}

bool Engine::Exists() {
    return currentEngine != nullptr;
}

void Engine::SetPhysics(std::unique_ptr<PhysicsWorld> physics) {
    // Null selects the world that does nothing, so the frame can call _physics without a check.
    _physics = physics ? std::move(physics) : std::make_unique<NullPhysicsWorld>();
    _physics->_owner = this;
}

void Engine::AddHooks(FrameHooks &hooks) {
    hooks._owner = this;
    _hooks.push_back(&hooks);
}

void Engine::RemoveHooks(FrameHooks &hooks) {
    // The owner is cleared only if it is still this engine, since the hooks may have been added to
    // another one meanwhile.
    if (hooks._owner == this)
        hooks._owner = nullptr;
    _hooks.erase(std::remove(_hooks.begin(), _hooks.end(), &hooks), _hooks.end());
}

void Engine::SetTimeScale(float scale) {
    // Negative values and NaN fail the comparison and become 0, which stops game time.
    _time.timeScale = scale > 0.0f ? scale : 0.0f;
}

// The frame, in its fixed order. Every step is one named call.
void Engine::RunFrame(float realDelta) {
    LoadRequestedLevel();   //  1
    AdvanceTime(realDelta); // 2
    RunFirstFrameSetups();  // 3
    RunPhysicsSteps();      // 4
    DeliverInput();         // 5
    RunFirstFrameSetups();  // 6
    RunFrameSteps();        // 7
    ResumeRoutines();       // 8
    RunLateFrameSteps();    // 9
    Render();               // 10
    ApplyRemovals();        // 11
}

void Engine::LoadRequestedLevel() {
    if (_requestedLevel < 0)
        return;
    const int index = _requestedLevel;
    // Cleared before the build, so a level requested while this one is built or woken is kept for
    // the next frame.
    _requestedLevel = -1;
    _loadFault.reset();
    if (!_levels) {
        _loadFault = std::make_unique<Error>(Error{"no content to load level " + std::to_string(index) + " from"});
        RequestQuit();
        return;
    }
    _scene.Clear(true);
    std::vector<SceneObject *> roots;
    Result<void> built = _levels->BuildLevel(index, _scene, roots);
    if (!built) {
        _loadFault = std::make_unique<Error>(built.Fault());
        Log::Error("content", built.Fault().message);
        RequestQuit();
        return;
    }
    _levelIndex = index;
    ++_levelLoads;
    // Time left over from the previous level must not count towards the new level's first physics
    // step.
    _physicsAccumulator = 0.0f;
    _scene.Wake(roots);
    for (FrameHooks *hooks : _hooks)
        hooks->OnLevelLoaded();
}

void Engine::AdvanceTime(float realDelta) {
    // Written as a negation so that NaN is caught along with negative deltas.
    if (!(realDelta >= 0.0f))
        realDelta = 0.0f;
    // The clamp limits game time only; the unscaled values keep the full delta. Below the limit, a
    // delta of 0.02 at scale 0.5 adds 0.01 to game time.
    const float clamped = std::min(realDelta, Time::kMaxFrameTime);
    _time.unscaledFrameTime = realDelta;
    _time.frameTime = clamped * _time.timeScale;
    _time.gameTime += _time.frameTime;
    _time.unscaledTime += realDelta;
    ++_time.frameCount;
    _scene.SetClock(_time.gameTime);
}

void Engine::RunFirstFrameSetups() {
    std::vector<SlotId> &due = _firstFrameScratch;
    // Repeats because a set-up may create more behaviours that need theirs. Ids are resolved one
    // by one, as an earlier callback may have removed a later entry.
    while (_scene.AnyAwaitingFirstFrame()) {
        _scene.TakeAwaitingFirstFrame(due);
        for (SlotId id : due) {
            auto *behaviour = static_cast<Behaviour *>(_scene.ResolveComponent(id));
            if (!behaviour || behaviour->_hadFirstFrame || !behaviour->IsActive())
                continue;
            // Set before the call, so a nested run or a second entry for the same behaviour skips
            // it.
            behaviour->_hadFirstFrame = true;
            behaviour->OnFirstFrame();
        }
    }
}

void Engine::RunPhysicsSteps() {
    // Unused time carries over: with a step of 0.02, a frame of 0.05 runs two steps and leaves
    // 0.01 for the next frame.
    _physicsAccumulator += _time.frameTime;
    const float step = _time.physicsStep;
    // A tiny tolerance so that frames of exactly one step do not drift into skipping one.
    while (_physicsAccumulator >= step - 1e-6f) {
        _physicsAccumulator -= step;
        const auto &behaviours = _scene.Behaviours(Scene::Step::PhysicsStep);
        // Walked by index with the size read again each time, because a callback may change the
        // list; null entries are skipped.
        for (std::size_t i = 0; i < behaviours.size(); ++i) {
            Behaviour *b = behaviours[i];
            if (b && b->_hadFirstFrame && b->IsActive())
                b->OnPhysicsStep();
        }
        _physics->Step(step);
        _physics->DeliverContacts();
    }
    // The tolerance lets a step start slightly short of time, which can leave a tiny negative
    // remainder.
    if (_physicsAccumulator < 0.0f)
        _physicsAccumulator = 0.0f;
}

void Engine::DeliverInput() {
    for (FrameHooks *hooks : _hooks)
        hooks->DeliverInput();
}

void Engine::RunFrameSteps() {
    const auto &behaviours = _scene.Behaviours(Scene::Step::Frame);
    const auto &groups = _scene.StepGroups(Scene::Step::Frame);
    const std::int64_t frame = _time.frameCount;
    for (std::size_t i = 0; i < behaviours.size(); ++i) {
        // A group marked with this frame's number is passed over. The mark is read for each entry,
        // so one set partway through the loop takes effect at once.
        if (const Scene::StepGroup *group = groups[i]; group && group->steppedFrame == frame)
            continue;
        Behaviour *b = behaviours[i];
        if (b && b->_hadFirstFrame && b->IsActive())
            b->OnFrame();
    }
}

void Engine::RunLateFrameSteps() {
    const auto &behaviours = _scene.Behaviours(Scene::Step::LateFrame);
    const auto &groups = _scene.StepGroups(Scene::Step::LateFrame);
    const std::int64_t frame = _time.frameCount;
    for (std::size_t i = 0; i < behaviours.size(); ++i) {
        if (const Scene::StepGroup *group = groups[i]; group && group->steppedFrame == frame)
            continue;
        Behaviour *b = behaviours[i];
        if (b && b->_hadFirstFrame && b->IsActive())
            b->OnLateFrame();
    }
}

void Engine::Render() {
    for (FrameHooks *hooks : _hooks)
        hooks->Render();
}

void Engine::ApplyRemovals() {
    // Removals come before the hooks, so EndOfFrame sees the scene without the removed objects.
    _scene.ApplyRemovals();
    for (FrameHooks *hooks : _hooks)
        hooks->EndOfFrame();
}

void Engine::ReserveAhead(float share) {
    // Zero, negative and NaN shares reserve nothing.
    if (!(share > 0.0f))
        return;
    _scene.ReserveAhead(share);
    if (_physics)
        _physics->ReserveAhead(share);
    // Routines come in bursts, as their frames do (Scene::ReserveAhead): four times the share. The two lists trade
    // places every frame, so they grow together.
    ReserveShareAhead(_routines, 4.0f * share);
    _routinesScratch.reserve(_routines.capacity());
}

// Routines ----------------------------------------------------------------------------------------------------------

void Engine::AdoptRoutine(Behaviour &owner, Routine routine) {
    // Release hands over the handle, so the engine must destroy it from here on. A routine that
    // finished in its first part is freed at once and not counted.
    Routine::Handle handle = routine.Release();
    if (!handle)
        return;
    if (handle.done()) {
        handle.destroy();
        return;
    }
    Park(handle, owner.Id());
    ++owner._liveRoutines;
}

void Engine::Park(Routine::Handle handle, SlotId owner) {
    Routine::promise_type &promise = handle.promise();
    // The wait is measured in scaled game time: parked at 10.0 with a wait of 0.5, it is due at
    // 10.5, and a time scale of 0 holds it back.
    promise.resumeAt = _time.gameTime + static_cast<double>(promise.waitSeconds);
    promise.waiting = false;
    // The two lists trade places every frame, so they grow together: the next frame's swap finds room as well.
    if (_routines.size() == _routines.capacity()) {
        // Starts at 16 entries and doubles after that: 16, 32, 64.
        const std::size_t room = std::max<std::size_t>(16, 2 * _routines.capacity());
        _routines.reserve(room);
        _routinesScratch.reserve(room);
    }
    _routines.push_back({handle, owner, _time.frameCount});
}

void Engine::ResumeRoutines() {
    _routinesScratch.clear();
    // The waiting list is moved aside before the walk, so routines started by a resumed one go
    // into _routines without disturbing the loop.
    _routinesScratch.swap(_routines);
    for (std::size_t i = 0; i < _routinesScratch.size(); ++i) {
        RoutineEntry entry = _routinesScratch[i];
        auto *owner = static_cast<Behaviour *>(_scene.ResolveComponent(entry.owner));
        if (!owner) {
            entry.handle.destroy();
            continue;
        }
        // The frame check holds a routine with no wait until the next frame: parked in frame 7, it
        // resumes in frame 8 at the earliest.
        const bool due = entry.suspendedFrame < _time.frameCount && _time.gameTime >= entry.handle.promise().resumeAt;
        if (!due) {
            _routines.push_back(entry);
            continue;
        }
        entry.handle.resume();
        if (entry.handle.done()) {
            entry.handle.destroy();
            --owner->_liveRoutines;
            continue;
        }
        // It suspended again, so it is parked with its new wait.
        Park(entry.handle, entry.owner);
    }
    _routinesScratch.clear();
}

void Engine::OnComponentRemoved(Component &component) {
    // The live count spares a search of the list for components that own no waiting routine.
    if (!component.Reflected().IsBehaviour() || static_cast<Behaviour &>(component)._liveRoutines == 0)
        return;
    static_cast<Behaviour &>(component)._liveRoutines = 0;
    const SlotId owner = component.Id();
    // The predicate destroys each match as it is found, and the erase then drops the dead handles.
    auto ends = [&](RoutineEntry &e) {
        if (!(e.owner == owner))
            return false;
        e.handle.destroy();
        return true;
    };
    _routines.erase(std::remove_if(_routines.begin(), _routines.end(), ends), _routines.end());
}

} // namespace platform
