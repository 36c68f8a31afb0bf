/*
 * Logs UI calls as short lines of text such as "drag 30 40 from 10 10"; a position comes from the
 * event where one is passed and from UiSystem otherwise.
 */
#include "UiProbe.h"

#include "platform/ui/UiSystem.h"

#include <cmath>

namespace uiprobes {

using namespace platform;

// Bindings find operations by these strings, so changing one also means changing the names the
// tests bind and the messages they expect.
GAME_REGISTER(UiProbe) {
    c.Operation("PointerDown", &UiProbe::PointerDown);
    c.Operation("Drag", &UiProbe::Drag);
    c.Operation("PointerUp", &UiProbe::PointerUp);
    c.Operation("UpWithEvent", &UiProbe::UpWithEvent);
    c.Operation("Click", &UiProbe::Click);
}

std::string Point(Vec2 p) {
    return std::to_string(static_cast<long>(std::lround(p.x))) + " " +
           std::to_string(static_cast<long>(std::lround(p.y)));
}

void UiProbe::PointerDown() {
    calls.push_back("down " + Point(UiSystem::PointerPosition()));
    if (onDown)
        onDown();
}

void UiProbe::Drag(const PointerEvent &event) {
    calls.push_back("drag " + Point(event.position) + " from " + Point(event.pressPosition));
}

void UiProbe::PointerUp() {
    calls.push_back("up " + Point(UiSystem::PointerPosition()));
}

void UiProbe::UpWithEvent(const PointerEvent &event) {
    calls.push_back("up-event " + Point(event.position));
}

void UiProbe::Click() {
    calls.push_back("click");
}

} // namespace uiprobes
