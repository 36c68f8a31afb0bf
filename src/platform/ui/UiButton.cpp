/*
 * Fires a button: a press passes the active and interactable gate, plays the optional sound, then
 * runs the bound operation by name. The content check holds the binding to operations without
 * arguments, which is why a press can pass an empty event.
 */
#include "platform/ui/UiButton.h"

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/ui/UiBinding.h"

namespace platform {

GAME_REGISTER(UiButton) {
    c.Field("target", &UiButton::target);
    c.Field("operation", &UiButton::operation);
    c.Field("interactable", &UiButton::interactable);
    c.Field("sound", &UiButton::sound);
    c.Field("soundVolume", &UiButton::soundVolume);
    c.Check(&UiButton::CheckContent);
}

void UiButton::Press() {
    if (!interactable || !IsActive())
        return;
    // Heard before the operation runs: a button that loads a level is still heard.
    if (!sound.empty())
        if (Audio *audio = Context().GetAudio())
            audio->Play(sound, soundVolume);
    InvokeBinding(target, operation, PointerEvent{});
}

Result<void> UiButton::CheckContent() const {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(soundVolume >= 0.0f && soundVolume <= 1.0f))
        return Error{"soundVolume: must be between 0 and 1"};
    return CheckBinding(*this, target, operation, BindingShapes::NoArguments, "target", "operation");
}

} // namespace platform
