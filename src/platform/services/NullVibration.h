#pragma once
// No motor (a desktop, a headless run): pulses go nowhere.

#include "platform/services/Vibration.h"

namespace platform {

class NullVibration final : public Vibration {
protected:
    void Start(int) override {}
};

} // namespace platform
