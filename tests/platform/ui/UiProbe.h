#pragma once
// A behaviour with one operation of each shape that UI bindings can call; it records what reached it, in order.

#include "platform/core/Behaviour.h"

#include <functional>
#include <string>
#include <vector>

namespace uiprobes {

class UiProbe : public platform::Behaviour {
    GAME_CLASS(UiProbe, platform::Behaviour)
public:
    std::vector<std::string> calls;
    // Runs inside PointerDown, after the call is recorded (to remove or hide things mid-press).
    std::function<void()> onDown;

    // Reads the pointer position itself, as the joystick does.
    void PointerDown();
    void Drag(const platform::PointerEvent &event);
    void PointerUp();
    void UpWithEvent(const platform::PointerEvent &event);
    void Click();
};

// "x y" of a point, rounded to whole pixels.
std::string Point(platform::Vec2 p);

} // namespace uiprobes
