#pragma once
// One mesh of a character's body, drawn with its BodyRenderer's material times its own tint.

#include "platform/core/Component.h"
#include "platform/core/Types.h"
#include "platform/graphics/MeshShape.h"

#include <string>

namespace platform {

class BodyRenderer;

class BodyPart : public Component {
    GAME_CLASS(BodyPart, Component)
public:
    std::string mesh = "box";
    Color tint{1.0f};

    MeshShape Shape() const;
    Result<void> CheckContent() const;
    // The body this part belongs to: the nearest BodyRenderer on this object or above it.
    BodyRenderer *Body() const;

protected:
    void OnActivated() override;
    void OnDeactivated() override;
};

} // namespace platform
