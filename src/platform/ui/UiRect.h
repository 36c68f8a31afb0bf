#pragma once
// A UI element's rectangle, laid out inside its parent's (or, at the top, inside its canvas). The fields are in the
// canvas's reference units and read back as written; the canvas scale applies only when the rect is laid out.
//
//   anchors       the corners' fixed points in the parent rect, as fractions of its size (0,0 = bottom-left)
//   pivot         the point of the rect, as fractions of its size, that the position refers to
//   anchoredPosition  the pivot's offset from its anchor point
//   sizeDelta     the rect's size beyond the distance between its anchors

#include "platform/core/Component.h"
#include "platform/ui/Rect.h"

namespace platform {

class UiCanvas;

class UiRect : public Component {
    GAME_CLASS(UiRect, Component)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};

    // The laid-out rect in its canvas's space: pixels on a screen canvas. The canvas's own object reports the
    // canvas area. With no canvas above, the rect lays out over the screen at scale 1.
    Rect ScreenRect() const;
    // The pivot's point: screen pixels (z = 0) on a screen canvas, a world point on a world canvas.
    Vec3 Position() const;
    // Moves the element so that Position() reads back this point (anchoredPosition is solved for it). Non-finite
    // points are ignored; on the canvas's own object it does nothing.
    void SetPosition(Vec3 position);

    // The canvas above (or on) this object, or null.
    const UiCanvas *Canvas() const;
    float CanvasScale() const;

    // Lays out these settings inside a parent rect at a canvas scale.
    Rect LayOutIn(const Rect &parent, float scale) const;

    Result<void> CheckContent() const;

private:
    struct Frame {
        Rect parent;
        float scale = 1.0f;
        const UiCanvas *canvas = nullptr;
    };
    Frame ParentFrame() const;
    Vec2 AnchorPoint(const Rect &parent) const;
};

} // namespace platform
