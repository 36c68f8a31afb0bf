/*
 * Keeps the steering keys now down as bits in _held, set by Press and cleared by Release, and adds
 * them to the pad's stick whenever Direction is asked.
 */
#include "app/KeyboardSteering.h"

#include "platform/window/WindowEvent.h"

using platform::Vec2;

unsigned KeyboardSteering::Bit(int key) {
    switch (key) {
    case 'a':
    case platform::kKeyLeft:
        return kLeft;
    case 'd':
    case platform::kKeyRight:
        return kRight;
    case 'w':
    case platform::kKeyUp:
        return kUp;
    case 's':
    case platform::kKeyDown:
        return kDown;
    default:
        return 0;
    }
}

bool KeyboardSteering::Press(int key) {
    // Other keys give 0, which leaves _held as it was.
    const unsigned bit = Bit(key);
    _held |= bit;
    return bit != 0;
}

bool KeyboardSteering::Release(int key) {
    const unsigned bit = Bit(key);
    _held &= ~bit;
    return bit != 0;
}

void KeyboardSteering::Clear() {
    _held = 0;
    _stick = Vec2(0.0f, 0.0f);
}

Vec2 KeyboardSteering::Direction() const {
    const auto axis = [this](unsigned negative, unsigned positive) {
        // With a and d both held this is 1 - 1 = 0; w alone gives y = 1.
        return ((_held & positive) ? 1.0f : 0.0f) - ((_held & negative) ? 1.0f : 0.0f);
    };
    return Vec2(axis(kLeft, kRight), axis(kDown, kUp)) + _stick;
}
