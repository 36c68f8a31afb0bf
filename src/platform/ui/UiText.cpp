/*
 * Registers a label's fields, turns its alignment word into an enum value and checks both
 * alignment and font size.
 */
#include "platform/ui/UiText.h"

#include <cmath>

namespace platform {

GAME_REGISTER(UiText) {
    c.Field("text", &UiText::text);
    c.Field("fontSize", &UiText::fontSize, FieldRange{0.0, 1000.0});
    c.Field("color", &UiText::color);
    c.Field("alignment", &UiText::alignment);
    c.Field("bold", &UiText::bold);
    c.Check(&UiText::CheckContent);
}

UiTextAlignment UiText::Alignment() const {
    if (alignment == "left")
        return UiTextAlignment::Left;
    if (alignment == "right")
        return UiTextAlignment::Right;
    return UiTextAlignment::Center;
}

Result<void> UiText::CheckContent() const {
    if (alignment != "left" && alignment != "center" && alignment != "right")
        return Error{"alignment: expected \"left\", \"center\" or \"right\", got \"" + alignment + "\""};
    // The field range starts at 0, but a size of 0 is refused here. The negated comparison catches
    // NaN, and the second test catches infinity.
    if (!(fontSize > 0.0f) || !std::isfinite(fontSize))
        return Error{"fontSize: must be positive"};
    return Success();
}

} // namespace platform
