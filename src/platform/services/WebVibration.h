#pragma once
// The browser's vibration API (navigator.vibrate), where the page has one; phones' browsers mostly do, desktops'
// mostly do not, and then a pulse does nothing. Only the web build makes one.

#include "platform/services/Vibration.h"

namespace platform {

class WebVibration final : public Vibration {
protected:
    void Start(int milliseconds) override;
};

} // namespace platform
