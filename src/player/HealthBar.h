#pragma once
// The player's world-space health bar: keeps facing the way the camera faces. Its object carries the slider.

#include "platform/core/Behaviour.h"

namespace platform {
class UiSlider;
}

class HealthBar : public platform::Behaviour {
    GAME_CLASS(HealthBar, platform::Behaviour)
public:
    // The main camera's transform.
    platform::ObjectRef _camera;

    // The slider on the bar's own object.
    platform::UiSlider *Slider() const;

    void OnLateFrame() override;
    platform::Result<void> CheckContent() const;
};
