#include "platform/ui/UiButton.h"

#include "platform/ui/UiBinding.h"

namespace platform {

GAME_REGISTER(UiButton) {
    c.Field("target", &UiButton::target);
    c.Field("operation", &UiButton::operation);
    c.Field("interactable", &UiButton::interactable);
    c.Check(&UiButton::CheckContent);
}

void UiButton::Press() {
    if (!interactable || !IsActive())
        return;
    InvokeBinding(target, operation, PointerEvent{});
}

Result<void> UiButton::CheckContent() const {
    return CheckBinding(*this, target, operation, BindingShapes::NoArguments, "target", "operation");
}

} // namespace platform
