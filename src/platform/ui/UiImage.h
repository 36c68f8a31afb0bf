#pragma once
// A coloured shape or sprite filling its object's UiRect, optionally filled only part of the way (bars, cooldown
// dials). Drawing reads it; nothing here draws.

#include "platform/core/Component.h"

#include <string>

namespace platform {

enum class UiFillMethod { None, Horizontal, Radial };
enum class UiImageShape { Rect, Rounded, Circle, Ring };

class UiImage : public Component {
    GAME_CLASS(UiImage, Component)
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    // A sprite (icon) name; empty draws the plain shape.
    std::string sprite;
    // "none", "horizontal" (the left part) or "radial" (clockwise from the top).
    std::string fillMethod = "none";
    // "rect", "rounded", "circle" or "ring".
    std::string shape = "rect";
    // In reference units, scaled with the canvas.
    float cornerRadius = 0.0f;
    float ringThickness = 8.0f;

    float FillAmount() const { return _fillAmount; }
    // Kept within 0..1; NaN counts as 0.
    void SetFillAmount(float amount);

    // The string fields as values; unknown text reads as the default (the content check refuses it at load).
    UiFillMethod FillMethod() const;
    UiImageShape Shape() const;

    Result<void> CheckContent() const;

private:
    float _fillAmount = 1.0f;
};

} // namespace platform
