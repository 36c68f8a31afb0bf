#pragma once
// The body of a character: every BodyPart below it is drawn with the body's one material (times the part's tint),
// so replacing that material (a damage flash) recolours the whole body at once.

#include "platform/core/Component.h"
#include "platform/core/Types.h"

namespace platform {

class BodyRenderer : public Component {
    GAME_CLASS(BodyRenderer, Component)
public:
    MaterialRef material;
    float shadowRadius = 0.0f;

    MaterialRef Material() const { return material; }
    void SetMaterial(MaterialRef value) { material = value; }
};

} // namespace platform
