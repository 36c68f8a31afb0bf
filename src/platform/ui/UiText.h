#pragma once
// A text label laid out in its object's UiRect. Drawing reads it; nothing here draws.

#include "platform/core/Component.h"

#include <string>

namespace platform {

enum class UiTextAlignment { Left, Center, Right };

class UiText : public Component {
    GAME_CLASS(UiText, Component)
public:
    std::string text;
    // In reference units, scaled with the canvas.
    float fontSize = 36.0f;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    // "left", "center" or "right".
    std::string alignment = "center";
    bool bold = false;

    // Unknown text reads as centred (the content check refuses it at load).
    UiTextAlignment Alignment() const;

    Result<void> CheckContent() const;
};

} // namespace platform
