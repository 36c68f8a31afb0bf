#pragma once
// The on-screen joystick: turns a finger's drag on its touch area into a direction for the player.

#include "platform/core/Behaviour.h"
#include "platform/core/Types.h"

class JoystickMovement : public platform::Behaviour {
    GAME_CLASS(JoystickMovement, platform::Behaviour)
public:
    // The knob that follows the finger and the base ring whose rect height sets the radius.
    platform::ObjectRef joystick;
    platform::ObjectRef joystickBackground;

    // A unit vector, or exactly (0, 0) when there is no direction. Read by the player's movement and free look.
    platform::Vec2 _joystickVector{0.0f, 0.0f};

    // Bound to the touch area's pointer events; nothing in the code calls them.
    void PointerDown();
    void Drag(const platform::PointerEvent &eventData);
    void PointerUp();
    // Steering without a finger (the keyboard's arrows, a game pad's stick): the same direction a drag that way
    // gives, unit or exactly (0, 0), so the player moves by the same rules. The knob stays where it is.
    void SteerTowards(platform::Vec2 direction);

    void OnFirstFrame() override;
    platform::Result<void> CheckContent() const;

private:
    platform::Vec2 _joystickTouchPosition{0.0f, 0.0f};
    platform::Vec2 _joystickOriginalPosition{0.0f, 0.0f};
    float _joystickRadius = 0.0f;
};
