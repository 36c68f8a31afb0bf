/*
 * Registers the component's fields and passes its pulses to the engine's vibration, timed by
 * unscaled time so that the minimum interval does not stretch with the game's time scale.
 */
#include "platform/services/VibrationPulse.h"

#include "platform/core/Engine.h"
#include "platform/services/Vibration.h"

namespace platform {

GAME_REGISTER(VibrationPulse) {
    c.Field("milliseconds", &VibrationPulse::milliseconds, FieldRange{1.0, Vibration::kMaxMilliseconds});
    c.Field("minInterval", &VibrationPulse::minInterval, FieldRange{0.0, 10.0});
    c.Field("playOnSpawn", &VibrationPulse::playOnSpawn);
}

void VibrationPulse::Pulse() const {
    if (!HasContext())
        return;
    if (Vibration *vibration = Context().GetVibration())
        vibration->Pulse(milliseconds, minInterval, Context().GetTime().unscaledTime);
}

void VibrationPulse::OnActivated() {
    if (_started)
        return;
    // Set even when playOnSpawn is off, so turning it on later does not make a reactivation pulse.
    _started = true;
    if (playOnSpawn)
        Pulse();
}

} // namespace platform
