/*
 * Filters pulses by setting, length and spacing before the motor starts, and picks the motor's
 * class at compile time.
 */
#include "platform/services/Vibration.h"

#include "platform/services/NullVibration.h"
#include "platform/services/WebVibration.h"

#include <algorithm>
#include <cmath>

namespace platform {

void Vibration::Pulse(int milliseconds, double minInterval, double now) {
    if (!_on || milliseconds <= 0 || !std::isfinite(now))
        return;
    // With minInterval 0.5 and a start at 10.0, a pulse at 10.25 is dropped and one at 10.5 runs;
    // dropped pulses leave _lastStart alone.
    if (_started && now - _lastStart < minInterval)
        return;
    _started = true;
    _lastStart = now;
    Start(std::min(milliseconds, kMaxMilliseconds));
}

std::unique_ptr<Vibration> OpenVibration() {
#if defined(__EMSCRIPTEN__)
    return std::make_unique<WebVibration>();
#else
    return std::make_unique<NullVibration>();
#endif
}

} // namespace platform
