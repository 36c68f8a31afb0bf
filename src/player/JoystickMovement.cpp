/*
 * Turns pointer events into a direction in _joystickVector and moves the knob and ring to match.
 * OnFirstFrame stores the ring's rest place and radius, PointerDown sets the origin that each Drag
 * measures from, and PointerUp clears the direction and puts both pieces back. SteerTowards writes
 * the same vector without touching the pieces.
 */
#include "player/JoystickMovement.h"

#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

#include <cmath>

using platform::Vec2;
using platform::Vec3;

namespace {

// A drag closer than this to the touch point has no usable direction.
constexpr float kMinDragLength = 1e-5f;
// The knob may travel a quarter of the base ring's height from the touch point.
constexpr float kRadiusPerRingHeight = 0.25f;

// Dereferences the object and its UiRect untested; CheckContent demands both for the knob and the
// ring.
platform::UiRect &RectOf(const platform::ObjectRef &element) {
    return *element->Get<platform::UiRect>();
}

void PlaceAt(const platform::ObjectRef &element, Vec2 screenPoint) {
    RectOf(element).SetPosition(Vec3(screenPoint.x, screenPoint.y, 0.0f));
}

platform::Result<void> CheckUiElement(const platform::ObjectRef &element, const char *field) {
    if (!element)
        return platform::Error{std::string(field) + ": not set"};
    if (!element->Get<platform::UiRect>())
        return platform::Error{std::string(field) + ": the object has no UiRect"};
    return platform::Success();
}

} // namespace

GAME_REGISTER(JoystickMovement) {
    c.OnePerObject();
    c.Field("joystick", &JoystickMovement::joystick);
    c.Field("joystickBackground", &JoystickMovement::joystickBackground);
    c.Operation("PointerDown", &JoystickMovement::PointerDown);
    c.Operation("Drag", &JoystickMovement::Drag);
    c.Operation("PointerUp", &JoystickMovement::PointerUp);
    c.Check(&JoystickMovement::CheckContent);
}

// Must read the ring before a press moves it, since PointerUp returns to this place. A ring with a
// sizeDelta.y of 400 gives a radius of 100.
void JoystickMovement::OnFirstFrame() {
    const platform::UiRect &ring = RectOf(joystickBackground);
    const Vec3 rest = ring.Position();
    _joystickOriginalPosition = Vec2(rest.x, rest.y);
    _joystickRadius = kRadiusPerRingHeight * ring.sizeDelta.y;
}

// Leaves _joystickVector alone: a press without a drag gives no new direction.
void JoystickMovement::PointerDown() {
    const Vec2 pointer = platform::UiSystem::PointerPosition();
    PlaceAt(joystick, pointer);
    PlaceAt(joystickBackground, pointer);
    _joystickTouchPosition = pointer;
}

void JoystickMovement::Drag(const platform::PointerEvent &eventData) {
    const Vec2 pointer = eventData.position;
    const Vec2 offset = pointer - _joystickTouchPosition;
    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // An offset of (30, 40) has length 50 and gives (0.6, 0.8). With a radius of 25 the knob then
    // stops at (15, 20) from the touch point, while the direction keeps its unit length.
    _joystickVector = length > kMinDragLength ? offset / length : Vec2(0.0f, 0.0f);
    const float distance = length;
    const float reach = distance < _joystickRadius ? distance : _joystickRadius;
    PlaceAt(joystick, _joystickTouchPosition + _joystickVector * reach);
}

void JoystickMovement::SteerTowards(platform::Vec2 direction) {
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    _joystickVector = length > kMinDragLength ? direction / length : Vec2(0.0f, 0.0f);
}

void JoystickMovement::PointerUp() {
    _joystickVector = Vec2(0.0f, 0.0f);
    // The knob rests at the ring's centre position, so its own starting place is never stored.
    PlaceAt(joystick, _joystickOriginalPosition);
    PlaceAt(joystickBackground, _joystickOriginalPosition);
}

platform::Result<void> JoystickMovement::CheckContent() const {
    if (auto knob = CheckUiElement(joystick, "joystick"); !knob)
        return knob;
    return CheckUiElement(joystickBackground, "joystickBackground");
}
