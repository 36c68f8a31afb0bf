/*
 * Works out where a UI element lies by walking up its parents on each query and applying their
 * rects on the way back down; no result is kept, so a changed field shows in the next call. The
 * walk stops at the nearest canvas, or at the screen when there is none. LayOutIn is the one
 * layout step, and Position and SetPosition use the same parent frame in opposite directions.
 */
#include "platform/ui/UiRect.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiSystem.h"

#include <cmath>

namespace platform {
namespace {

bool Finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

struct Laid {
    Rect rect;
    float scale = 1.0f;
    const UiCanvas *canvas = nullptr;
};

// The rect an object gives its children: the canvas area on a canvas, its own rect on a UiRect, and its parent's
// on anything else (grouping objects pass the layout through).
Laid LayOutObject(const SceneObject &object) {
    // A canvas ends the walk, so nothing above a nested canvas affects the layout below it.
    if (const UiCanvas *canvas = object.Get<UiCanvas>())
        return {canvas->Area(), canvas->Scale(), canvas};
    Laid parent;
    if (const SceneObject *above = object.Parent())
        parent = LayOutObject(*above);
    else
        parent = {{Vec2(0.0f), UiSystem::ScreenSize()}, 1.0f, nullptr};
    // Only the rect is replaced here: scale and canvas come down unchanged from the nearest canvas
    // above.
    if (const UiRect *rect = object.Get<UiRect>())
        parent.rect = rect->LayOutIn(parent.rect, parent.scale);
    return parent;
}

} // namespace

GAME_REGISTER(UiRect) {
    c.OnePerObject();
    c.Field("anchorMin", &UiRect::anchorMin);
    c.Field("anchorMax", &UiRect::anchorMax);
    c.Field("pivot", &UiRect::pivot);
    c.Field("anchoredPosition", &UiRect::anchoredPosition, FieldRange{-100000.0, 100000.0});
    c.Field("sizeDelta", &UiRect::sizeDelta, FieldRange{-100000.0, 100000.0});
    c.Check(&UiRect::CheckContent);
}

// The pivot also picks the point between the two anchors. With a parent 200 wide starting at 0,
// anchors at 0.25 and 0.75 and a pivot of 0.5, low is 50, high is 150 and the result is 100.
Vec2 UiRect::AnchorPoint(const Rect &parent) const {
    const Vec2 low = parent.min + parent.size * anchorMin;
    const Vec2 high = parent.min + parent.size * anchorMax;
    return low + (high - low) * pivot;
}

Rect UiRect::LayOutIn(const Rect &parent, float scale) const {
    const Vec2 low = parent.min + parent.size * anchorMin;
    const Vec2 high = parent.min + parent.size * anchorMax;
    // The parent rect is already scaled, so just the reference-unit fields are multiplied. With a
    // parent 400 wide from 0, both anchors and the pivot at 0.5, sizeDelta 100 and scale 2, the
    // size is 200, the pivot point 200 and the left edge 100.
    const Vec2 size = (high - low) + sizeDelta * scale;
    const Vec2 pivotPoint = low + (high - low) * pivot + anchoredPosition * scale;
    return {pivotPoint - size * pivot, size};
}

// Looks only above the object, so callers deal with a canvas on the object itself first.
UiRect::Frame UiRect::ParentFrame() const {
    const SceneObject *above = Object().Parent();
    if (!above)
        return {{Vec2(0.0f), UiSystem::ScreenSize()}, 1.0f, nullptr};
    const Laid laid = LayOutObject(*above);
    return {laid.rect, laid.scale, laid.canvas};
}

Rect UiRect::ScreenRect() const {
    if (const UiCanvas *canvas = Object().Get<UiCanvas>())
        return canvas->Area();
    const Frame frame = ParentFrame();
    return LayOutIn(frame.parent, frame.scale);
}

Vec3 UiRect::Position() const {
    if (const UiCanvas *canvas = Object().Get<UiCanvas>()) {
        const Rect area = canvas->Area();
        return canvas->ToWorld(area.min + area.size * pivot);
    }
    const Frame frame = ParentFrame();
    const Vec2 point = AnchorPoint(frame.parent) + anchoredPosition * frame.scale;
    return frame.canvas ? frame.canvas->ToWorld(point) : Vec3(point, 0.0f);
}

void UiRect::SetPosition(Vec3 position) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return;
    if (Object().Get<UiCanvas>())
        return;
    const Frame frame = ParentFrame();
    const Vec2 point = frame.canvas ? frame.canvas->FromWorld(position) : Vec2(position);
    // Written as a negation so that a NaN scale is refused along with zero and negative ones,
    // before the division below.
    if (!(frame.scale > 0.0f))
        return;
    anchoredPosition = (point - AnchorPoint(frame.parent)) / frame.scale;
}

const UiCanvas *UiRect::Canvas() const {
    for (const SceneObject *o = &Object(); o; o = o->Parent())
        if (const UiCanvas *canvas = o->Get<UiCanvas>())
            return canvas;
    return nullptr;
}

float UiRect::CanvasScale() const {
    const UiCanvas *canvas = Canvas();
    return canvas ? canvas->Scale() : 1.0f;
}

Result<void> UiRect::CheckContent() const {
    // A template of a UI piece gets its canvas where it is placed; in a level, a rect outside every canvas is
    // never drawn nor hit.
    if (!Canvas() && !Object().IsPrototype())
        return Error{"anchorMin: a UiRect needs a UiCanvas on its object or above it"};
    const struct {
        const char *name;
        Vec2 value;
    } fields[] = {{"anchorMin", anchorMin},
                  {"anchorMax", anchorMax},
                  {"pivot", pivot},
                  {"anchoredPosition", anchoredPosition},
                  {"sizeDelta", sizeDelta}};
    for (const auto &field : fields)
        if (!Finite(field.value))
            return Error{std::string(field.name) + ": must be finite numbers"};
    // Comes after the finite check because comparisons with NaN are false and would let such
    // anchors pass.
    if (anchorMin.x > anchorMax.x || anchorMin.y > anchorMax.y)
        return Error{"anchorMax: must not be below anchorMin on either axis"};
    return Success();
}

} // namespace platform
