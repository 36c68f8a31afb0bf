#pragma once
// The root of a UI tree. A screen canvas lays its elements out over the whole screen, scaled from a reference
// resolution so that a layout made for one phone fits another. A world canvas places its elements in the 3D scene
// (the player's health bar), on the plane of its object's local x and y axes.

#include "platform/core/Component.h"
#include "platform/ui/Rect.h"

#include <cstdint>
#include <string>

namespace platform {

class UiCanvas : public Component {
    GAME_CLASS(UiCanvas, Component)
public:
    // "screen" or "world".
    std::string space = "screen";
    // The layout's design size in reference units (portrait phone).
    Vec2 referenceResolution{1080.0f, 1920.0f};
    // The screen side the reference resolution is fitted to: "height" or "width".
    std::string match = "height";
    // World canvases: world units per reference unit.
    float worldUnitsPerReference = 0.01f;
    // Screen canvases are drawn and hit in ascending order; equal orders keep the order the canvases last started
    // acting in (a level's canvases: their order in the level).
    int sortOrder = 0;

    bool IsWorldSpace() const;
    // Laid-out units per reference unit: pixels on a screen canvas, world units on a world canvas.
    float Scale() const;
    // The canvas's own rect in canvas space: the whole screen in pixels, or, on a world canvas, the reference
    // resolution scaled to world units and centred on the canvas object.
    Rect Area() const;
    // Canvas space to world and back: a screen canvas maps (x, y) to (x, y, 0); a world canvas goes through its
    // object's transform.
    Vec3 ToWorld(Vec2 canvasPoint) const;
    Vec2 FromWorld(Vec3 point) const;

    // Rising with each start, so canvases of equal sort order have a stable order.
    std::uint64_t StartSerial() const { return _startSerial; }

    Result<void> CheckContent() const;

protected:
    void OnActivated() override;

private:
    std::uint64_t _startSerial = 0;
};

} // namespace platform
