#pragma once
// Probe behaviours that record what the engine calls, in order, into one shared list.

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"

#include <string>
#include <vector>

namespace probes {

std::vector<std::string> &Calls();

class Probe : public platform::Behaviour {
    GAME_CLASS(Probe, platform::Behaviour)
public:
    std::string label = "p";
    float speed = 0.0f;
    platform::ObjectRef other;
    platform::Ref<Probe> peer;
    platform::TemplateRef spawnTemplate;
    std::vector<int> numbers;
    // Run-time state: must start fresh in a copy.
    int _counter = 0;

    // Scripted reactions, set by tests.
    std::function<void(Probe &)> onFrame;
    std::function<void(Probe &)> onFirstFrame;
    std::function<void(Probe &)> onCreate;
    std::function<void(Probe &)> onPhysics;

    void OnCreate() override;
    void OnEnable() override { Calls().push_back(label + ".enable"); }
    void OnDisable() override { Calls().push_back(label + ".disable"); }
    void OnFirstFrame() override;
    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnLateFrame() override { Calls().push_back(label + ".late"); }

    void Poke() { ++_counter; }
    platform::Routine Blink();
    // A probe labelled "unset" is level data still waiting for its placement to set it.
    platform::Result<void> CheckContent() const {
        if (label == "unset")
            return platform::Error{"label: must be set by the placement"};
        return platform::Success();
    }
};

class DerivedProbe : public Probe {
    GAME_CLASS(DerivedProbe, Probe)
};

// An object holds at most one of these (or of a class derived from it), as it would one body.
class SingleProbe : public Probe {
    GAME_CLASS(SingleProbe, Probe)
};

class DerivedSingleProbe : public SingleProbe {
    GAME_CLASS(DerivedSingleProbe, SingleProbe)
};

// Listens to the frame step alone: the engine passes it over in the other steps.
class FrameOnlyProbe : public platform::Behaviour {
    GAME_CLASS(FrameOnlyProbe, platform::Behaviour)
public:
    std::string label = "f";
    void OnFrame() override { Calls().push_back(label + ".frame"); }
};

} // namespace probes
