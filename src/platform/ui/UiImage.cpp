/*
 * Holds an image's look as content fields and translates the text ones into enums for whoever
 * draws it. The text is compared anew at each call, so a changed field counts from the next call.
 * Unknown text is an error in the content check but a plain default in the getters.
 */
#include "platform/ui/UiImage.h"

#include <algorithm>
#include <cmath>

namespace platform {

GAME_REGISTER(UiImage) {
    c.Field("color", &UiImage::color);
    c.Field("sprite", &UiImage::sprite);
    // Bound straight to the member, so a loaded value skips the setter's clamping; the content
    // check refuses one out of range instead.
    c.Field("fillAmount", &UiImage::_fillAmount);
    c.Field("fillMethod", &UiImage::fillMethod);
    c.Field("shape", &UiImage::shape);
    c.Field("cornerRadius", &UiImage::cornerRadius, FieldRange{0.0, 100000.0});
    c.Field("ringThickness", &UiImage::ringThickness, FieldRange{0.0, 100000.0});
    c.Check(&UiImage::CheckContent);
}

void UiImage::SetFillAmount(float amount) {
    // NaN needs its own test because clamp would return it unchanged. An amount of 1.4 becomes 1
    // and -0.2 becomes 0.
    _fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

UiFillMethod UiImage::FillMethod() const {
    if (fillMethod == "horizontal")
        return UiFillMethod::Horizontal;
    if (fillMethod == "radial")
        return UiFillMethod::Radial;
    return UiFillMethod::None;
}

UiImageShape UiImage::Shape() const {
    if (shape == "rounded")
        return UiImageShape::Rounded;
    if (shape == "circle")
        return UiImageShape::Circle;
    if (shape == "ring")
        return UiImageShape::Ring;
    return UiImageShape::Rect;
}

Result<void> UiImage::CheckContent() const {
    if (fillMethod != "none" && fillMethod != "horizontal" && fillMethod != "radial")
        return Error{"fillMethod: expected \"none\", \"horizontal\" or \"radial\", got \"" + fillMethod + "\""};
    if (shape != "rect" && shape != "rounded" && shape != "circle" && shape != "ring")
        return Error{"shape: expected \"rect\", \"rounded\", \"circle\" or \"ring\", got \"" + shape + "\""};
    if (!(_fillAmount >= 0.0f && _fillAmount <= 1.0f))
        return Error{"fillAmount: must be between 0 and 1"};
    if (!(cornerRadius >= 0.0f) || !std::isfinite(cornerRadius))
        return Error{"cornerRadius: must be zero or more"};
    // Stricter than the corner radius: zero is refused here but accepted there.
    if (!(ringThickness > 0.0f) || !std::isfinite(ringThickness))
        return Error{"ringThickness: must be positive"};
    return Success();
}

} // namespace platform
