/*
 * Turns activation changes into the enable hooks and hands routines to the engine, which keeps and
 * resumes them.
 */
#include "platform/core/Behaviour.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <string>

namespace platform {

void Behaviour::OnActivated() {
    OnEnable();
}
void Behaviour::OnDeactivated() {
    OnDisable();
}

void Behaviour::StartRoutine(Routine routine) {
    Context().AdoptRoutine(*this, std::move(routine));
}

bool Behaviour::StartRoutine(std::string_view name) {
    const RoutineInfo *info = Reflected().FindRoutine(name);
    if (!info) {
        Log::Error("routine", Reflected().Name() + " has no routine named \"" + std::string(name) + "\"");
        return false;
    }
    // The registered starter makes the routine for this object, and the overload above passes it
    // on.
    StartRoutine(info->start(*this));
    return true;
}

} // namespace platform
