#pragma once
// Game behaviours: the engine calls them at the moments the game's rules name.

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

#include <string_view>

namespace platform {

class Behaviour : public Component {
public:
    static void RegisterClassInfo();
    using ReflectedBase = Component;
    static void DeclareClass(ClassBuilder<Behaviour> &) {}
    const ClassInfo &Reflected() const override { return ClassOf<Behaviour>(); }

    // Creation set-up: when the level is loaded or the object spawned (once its object is first active).
    virtual void OnCreate() {}
    // Enable step: each time the behaviour starts acting.
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // First-frame set-up: once, before its first physics or frame step.
    virtual void OnFirstFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnFrame() {}
    virtual void OnLateFrame() {}
    virtual void OnTriggerContact(Collider &) {}
    virtual void OnCollisionStay(Collider &) {}

    // Starts a timed routine owned by this behaviour; its first part has already run inside the call that made it.
    void StartRoutine(Routine routine);
    // Starts a routine registered under its name; false (and a log line) when the class has none of that name.
    bool StartRoutine(std::string_view name);

    bool HadFirstFrame() const { return _hadFirstFrame; }
    bool HadCreate() const { return _hadCreate; }

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    friend class Scene;
    friend class Engine;
    int _liveRoutines = 0;
    bool _hadCreate = false;
    bool _hadFirstFrame = false;
    int _behaviourIndex = -1;
    // Its place in the scene's list of each step it listens to (Scene::Step), or -1.
    int _stepIndex[3] = {-1, -1, -1};
};

} // namespace platform
