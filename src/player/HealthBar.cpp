/*
 * Gives the bar the camera's facing late in each frame and hands out the slider that sits on the
 * same object. OnLateFrame uses _camera untested, so it relies on CheckContent's demand that it is
 * set.
 */
#include "player/HealthBar.h"

#include "platform/core/Math.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiSlider.h"

GAME_REGISTER(HealthBar) {
    c.OnePerObject();
    c.Field("_camera", &HealthBar::_camera);
    c.Check(&HealthBar::CheckContent);
}

platform::UiSlider *HealthBar::Slider() const {
    return Sibling<platform::UiSlider>();
}

void HealthBar::OnLateFrame() {
    // A parallel billboard: the bar faces the way the camera faces, wherever it is on screen.
    platform::Transform &bar = GetTransform();
    const platform::Vec3 position = bar.Position();
    const platform::Vec3 lookAt = position + _camera->GetTransform().Forward();
    bar.SetRotation(platform::LookRotation(lookAt - position, platform::Vec3(0.0f, 1.0f, 0.0f)));
}

platform::Result<void> HealthBar::CheckContent() const {
    if (!_camera)
        return platform::Error{"_camera: not set"};
    // Slider() looks only on this object, so a slider placed on a child would not count here.
    if (!Slider())
        return platform::Error{"slider: the health bar's object has no UiSlider to show the health"};
    return platform::Success();
}
