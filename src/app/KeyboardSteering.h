#pragma once
// Steering from a desktop's keys and a game pad: WASD or the arrows, and the pad's left stick, turned into the
// direction the on-screen joystick would give, which the program hands to JoystickMovement. Keys held at once add
// up (W and D steer up and to the right); opposite keys cancel.

#include "platform/core/Types.h"

class KeyboardSteering {
public:
    // A steering key pressed or let go (a WindowEvent key code); false for any other key, which changes nothing.
    bool Press(int key);
    bool Release(int key);
    // The pad's left stick, (0, 0) at rest.
    void SetStick(platform::Vec2 stick) { _stick = stick; }
    // Everything let go (the window lost focus and will not report the keys' release).
    void Clear();

    // Not normalised: JoystickMovement makes it a unit vector, or (0, 0).
    platform::Vec2 Direction() const;

private:
    enum Held : unsigned { kLeft = 1, kRight = 2, kUp = 4, kDown = 8 };
    static unsigned Bit(int key);

    unsigned _held = 0;
    platform::Vec2 _stick{0.0f, 0.0f};
};
