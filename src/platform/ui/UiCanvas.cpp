/*
 * Maps between reference units, canvas space and the 3D world for both kinds of canvas. Scale is
 * the base: the world canvas's area is built from it, while a screen canvas's area is simply the
 * screen. Activation stamps a serial from a counter shared by all canvases.
 */
#include "platform/ui/UiCanvas.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/UiSystem.h"

#include <cmath>

namespace platform {
namespace {

// Incremented before use, so the first activation gets 1 and 0 means a canvas that has not been
// activated.
std::uint64_t nextStartSerial = 0;

// An axis scaled to nearly nothing gives 0 instead of a huge or infinite factor, so points on it
// collapse to 0.
float SafeInverse(float v) {
    return std::fabs(v) > 1e-12f ? 1.0f / v : 0.0f;
}

bool Finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

GAME_REGISTER(UiCanvas) {
    c.OnePerObject();
    c.Field("space", &UiCanvas::space);
    c.Field("referenceResolution", &UiCanvas::referenceResolution, FieldRange{0.0, 100000.0});
    c.Field("match", &UiCanvas::match);
    c.Field("worldUnitsPerReference", &UiCanvas::worldUnitsPerReference, kDistanceRange);
    c.Field("sortOrder", &UiCanvas::sortOrder);
    c.Check(&UiCanvas::CheckContent);
}

// Any text other than "world" behaves as a screen canvas.
bool UiCanvas::IsWorldSpace() const {
    return space == "world";
}

float UiCanvas::Scale() const {
    if (IsWorldSpace())
        return std::isfinite(worldUnitsPerReference) && worldUnitsPerReference > 0.0f ? worldUnitsPerReference : 1.0f;
    const Vec2 screen = UiSystem::ScreenSize();
    const bool byWidth = match == "width";
    // With a 2400 pixel high screen, a reference height of 1920 and match "height", the scale is
    // 2400 / 1920 = 1.25; the width plays no part.
    const float reference = byWidth ? referenceResolution.x : referenceResolution.y;
    // The fields are public and can change after the content check, so a zero, negative, NaN or
    // infinite side falls back to 1 here.
    if (!(reference > 0.0f) || !std::isfinite(reference))
        return 1.0f;
    return (byWidth ? screen.x : screen.y) / reference;
}

Rect UiCanvas::Area() const {
    if (!IsWorldSpace())
        return {Vec2(0.0f), UiSystem::ScreenSize()};
    // With the default fields the size is 10.8 by 19.2 world units and the lower left corner lies
    // at (-5.4, -9.6).
    const Vec2 size = referenceResolution * Scale();
    return {-size * 0.5f, size};
}

Vec3 UiCanvas::ToWorld(Vec2 canvasPoint) const {
    if (!IsWorldSpace())
        return Vec3(canvasPoint, 0.0f);
    return GetTransform().PointToWorld(Vec3(canvasPoint, 0.0f));
}

Vec2 UiCanvas::FromWorld(Vec3 point) const {
    if (!IsWorldSpace())
        return Vec2(point);
    const Transform &t = GetTransform();
    const Vec3 s = t.LossyScale();
    // Undoes the transform in reverse: position, then rotation, then scale. Local z is dropped, so
    // a point off the canvas plane lands on it along the plane's normal.
    const Vec3 local = glm::inverse(t.Rotation()) * (point - t.Position());
    return Vec2(local.x * SafeInverse(s.x), local.y * SafeInverse(s.y));
}

void UiCanvas::OnActivated() {
    _startSerial = ++nextStartSerial;
}

Result<void> UiCanvas::CheckContent() const {
    if (space != "screen" && space != "world")
        return Error{"space: expected \"screen\" or \"world\", got \"" + space + "\""};
    if (match != "height" && match != "width")
        return Error{"match: expected \"height\" or \"width\", got \"" + match + "\""};
    // The finite test is needed because infinity would pass the comparisons with zero.
    if (!Finite(referenceResolution) || !(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f))
        return Error{"referenceResolution: both sides must be positive"};
    if (!std::isfinite(worldUnitsPerReference) || !(worldUnitsPerReference > 0.0f))
        return Error{"worldUnitsPerReference: must be positive"};
    return Success();
}

} // namespace platform
