/*
 * Gives tests behaviours that leave a trace of what the engine calls on them. The create,
 * first-frame, physics and frame hooks first append the label and a suffix to the list behind
 * Calls(), then run the test's scripted reaction if one is set, so whatever the reaction records
 * lands after the hook's own entry.
 */
#include "support/Probes.h"

namespace probes {

// The list outlives a single test, so entries from an earlier one stay until they are cleared.
std::vector<std::string> &Calls() {
    static std::vector<std::string> calls;
    return calls;
}

GAME_REGISTER(Probe) {
    c.Field("label", &Probe::label);
    c.Field("speed", &Probe::speed, platform::kSpeedRange);
    c.Field("other", &Probe::other);
    c.Field("peer", &Probe::peer);
    c.Field("spawnTemplate", &Probe::spawnTemplate);
    c.Field("numbers", &Probe::numbers, platform::FieldRange{-1000000.0, 1000000.0});
    c.Operation("Poke", &Probe::Poke);
    c.RoutineNamed("Blink", &Probe::Blink);
    c.Check(&Probe::CheckContent);
}

GAME_REGISTER(DerivedProbe) {}
GAME_REGISTER(SingleProbe) {
    c.OnePerObject();
}
GAME_REGISTER(DerivedSingleProbe) {}
GAME_REGISTER(FrameOnlyProbe) {}

void Probe::OnCreate() {
    Calls().push_back(label + ".create");
    if (onCreate)
        onCreate(*this);
}

void Probe::OnFirstFrame() {
    Calls().push_back(label + ".first");
    if (onFirstFrame)
        onFirstFrame(*this);
}

void Probe::OnPhysicsStep() {
    Calls().push_back(label + ".physics");
    if (onPhysics)
        onPhysics(*this);
}

void Probe::OnFrame() {
    Calls().push_back(label + ".frame");
    if (onFrame)
        onFrame(*this);
}

platform::Routine Probe::Blink() {
    Calls().push_back(label + ".blink-start");
    co_await platform::Wait{0.5f};
    Calls().push_back(label + ".blink-end");
}

} // namespace probes
