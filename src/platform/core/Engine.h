#pragma once
// The engine: owns the scene, time, routines and the plugged-in worlds, and runs one frame in the fixed order of
// RunFrame(). Nothing else decides who runs when.
//
// A behaviour's life: OnCreate (creation set-up, inside the load or spawn that made it), OnEnable when active, then
// OnFirstFrame (first-frame set-up) before any of its steps; each frame after that OnPhysicsStep per fixed step with
// the contact callbacks, OnFrame, OnLateFrame; OnDisable when it goes inactive; removal at the frame's end.
//
// One frame (RunFrame): 1 a requested level is built, 2 time advances, 3 first-frame set-ups, 4 physics steps and
// contacts, 5 pointer input to the UI, 6 first-frame set-ups of what 4 and 5 made, 7 frame steps, 8 routines
// resume, 9 late frame steps, 10 render and sound, 11 removals take effect and the store commits.
// docs/architecture.md has the whole picture.

#include "platform/core/LevelSource.h"
#include "platform/core/Random.h"
#include "platform/core/Result.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Store;
class Audio;
class Vibration;
class ContentLibrary;
class Engine;

// The physics world plugs in here; without one the engine runs with no physics at all.
class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;
    // One fixed step: bring bodies up to date with moved transforms, integrate, write poses back.
    virtual void Step(float seconds) = 0;
    // Contact callbacks of the step just taken.
    virtual void DeliverContacts() = 0;
    // Room for `share` more than the busiest moment so far in the world's own lists (Engine::ReserveAhead).
    virtual void ReserveAhead(float) {}
    // The engine it is plugged into, or null while it stands alone (a bench stepping it by hand).
    Engine *Owner() const { return _owner; }

private:
    friend class Engine;
    Engine *_owner = nullptr;
};

class NullPhysicsWorld final : public PhysicsWorld {
public:
    void Step(float) override {}
    void DeliverContacts() override {}
};

// Systems that work at fixed moments of the frame (UI input, rendering, the store's commit).
class FrameHooks {
public:
    virtual ~FrameHooks() = default;
    // After a level's creation set-ups, before any first-frame set-up (UI layout).
    virtual void OnLevelLoaded() {}
    // Frame step 5: queued pointer events go to the UI.
    virtual void DeliverInput() {}
    // Frame step 10.
    virtual void Render() {}
    // Frame step 11, after removals took effect.
    virtual void EndOfFrame() {}
    // The engine whose frame calls these, or null while they are not added to one.
    Engine *Owner() const { return _owner; }

private:
    friend class Engine;
    Engine *_owner = nullptr;
};

class Engine final : private Scene::Listener {
public:
    Engine();
    ~Engine() override;
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // The engine made last: for the program shell and class-wide statics, which have no object to ask. A component
    // asks its own, Component::Context().
    static Engine &Current();
    static bool Exists();

    Scene &GetScene() { return _scene; }
    const Scene &GetScene() const { return _scene; }
    Time &GetTime() { return _time; }
    const Time &GetTime() const { return _time; }

    void SetPhysics(std::unique_ptr<PhysicsWorld> physics);
    PhysicsWorld &Physics() { return *_physics; }
    void AddHooks(FrameHooks &hooks);
    void RemoveHooks(FrameHooks &hooks);

    void SetRandom(Random &random) { _random = &random; }
    Random &GetRandom() { return *_random; }
    void SetStore(Store *store) { _store = store; }
    Store *GetStore() const { return _store; }
    void SetAudio(Audio *audio) { _audio = audio; }
    Audio *GetAudio() const { return _audio; }
    // The phone's motor; null where nothing set one.
    void SetVibration(Vibration *vibration) { _vibration = vibration; }
    Vibration *GetVibration() const { return _vibration; }

    // Level loading: what builds a level by index. A load requested during a frame happens at step 1 of the next one.
    void SetLevelSource(LevelSource *levels) { _levels = levels; }
    // The content library, for components that read more of it when they are made (animations, materials); set
    // with the level source by platform/content's UseContent.
    void SetContent(ContentLibrary *content) { _content = content; }
    ContentLibrary *Content() const { return _content; }
    void RequestLevel(int index) { _requestedLevel = index; }
    bool LevelRequested() const { return _requestedLevel >= 0; }
    int LevelIndex() const { return _levelIndex; }
    // Rises with every level load that took place, so a reload of the same level can be told apart.
    int LevelLoadCount() const { return _levelLoads; }
    // A level that failed to load: the fault, and the engine stops asking for frames.
    const Error *LoadFault() const { return _loadFault ? &*_loadFault : nullptr; }

    void SetTimeScale(float scale);
    float TimeScale() const { return _time.timeScale; }

    // One frame with the given real (unscaled) delta in seconds.
    void RunFrame(float realDelta);

    // Room for `share` more than the busiest moment so far, in the scene (Scene::ReserveAhead) and in the list of
    // waiting routines: the end of a warm-up, so that the frames after it allocate nothing as play passes that
    // moment.
    void ReserveAhead(float share);

    // Routines
    void AdoptRoutine(Behaviour &owner, Routine routine);
    std::size_t RoutineCount() const { return _routines.size(); }

    // Quit requests (the window closed, a results button in a bot run, a fatal content fault).
    void RequestQuit() { _quitRequested = true; }
    bool QuitRequested() const { return _quitRequested; }

private:
    struct RoutineEntry {
        Routine::Handle handle;
        SlotId owner;
        std::int64_t suspendedFrame;
    };

    void LoadRequestedLevel();
    void AdvanceTime(float realDelta);
    void RunFirstFrameSetups();
    void RunPhysicsSteps();
    void DeliverInput();
    void RunFrameSteps();
    void ResumeRoutines();
    void RunLateFrameSteps();
    void Render();
    void ApplyRemovals();

    void Park(Routine::Handle handle, SlotId owner);
    void OnComponentRemoved(Component &component) override;

    Scene _scene;
    Time _time;
    std::unique_ptr<PhysicsWorld> _physics;
    std::vector<FrameHooks *> _hooks;
    SeededRandom _defaultRandom{1};
    Random *_random = &_defaultRandom;
    Store *_store = nullptr;
    Audio *_audio = nullptr;
    Vibration *_vibration = nullptr;
    LevelSource *_levels = nullptr;
    ContentLibrary *_content = nullptr;
    int _requestedLevel = -1;
    int _levelIndex = -1;
    int _levelLoads = 0;
    std::unique_ptr<Error> _loadFault;
    float _physicsAccumulator = 0.0f;
    std::vector<RoutineEntry> _routines;
    std::vector<RoutineEntry> _routinesScratch;
    std::vector<SlotId> _firstFrameScratch;
    bool _quitRequested = false;
};

} // namespace platform
