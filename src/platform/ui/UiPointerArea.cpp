/*
 * Routes three pointer events, each to its own target and operation, through the shared binding
 * code. The bindings are independent, so an empty one makes its event do nothing while the others
 * still work. The content check tests them in the order down, drag, up and returns only the first
 * error, so a second mistake shows once the first is corrected.
 */
#include "platform/ui/UiPointerArea.h"

#include "platform/ui/UiBinding.h"

namespace platform {

GAME_REGISTER(UiPointerArea) {
    c.Field("pointerDownTarget", &UiPointerArea::pointerDownTarget);
    c.Field("pointerDownOperation", &UiPointerArea::pointerDownOperation);
    c.Field("dragTarget", &UiPointerArea::dragTarget);
    c.Field("dragOperation", &UiPointerArea::dragOperation);
    c.Field("pointerUpTarget", &UiPointerArea::pointerUpTarget);
    c.Field("pointerUpOperation", &UiPointerArea::pointerUpOperation);
    c.Check(&UiPointerArea::CheckContent);
}

void UiPointerArea::DeliverDown(const PointerEvent &event) const {
    InvokeBinding(pointerDownTarget, pointerDownOperation, event);
}

void UiPointerArea::DeliverDrag(const PointerEvent &event) const {
    InvokeBinding(dragTarget, dragOperation, event);
}

void UiPointerArea::DeliverUp(const PointerEvent &event) const {
    InvokeBinding(pointerUpTarget, pointerUpOperation, event);
}

Result<void> UiPointerArea::CheckContent() const {
    Result<void> down = CheckBinding(*this, pointerDownTarget, pointerDownOperation, BindingShapes::Either,
                                     "pointerDownTarget", "pointerDownOperation");
    if (!down)
        return down;
    // Only drag insists on the event shape; an operation without arguments is refused here though
    // it would pass for down or up.
    Result<void> drag =
        CheckBinding(*this, dragTarget, dragOperation, BindingShapes::PointerEvent, "dragTarget", "dragOperation");
    if (!drag)
        return drag;
    return CheckBinding(*this, pointerUpTarget, pointerUpOperation, BindingShapes::Either, "pointerUpTarget",
                        "pointerUpOperation");
}

} // namespace platform
