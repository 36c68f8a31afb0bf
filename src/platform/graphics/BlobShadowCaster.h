#pragma once
// A soft dark disc on the ground under a character.

#include "platform/core/Component.h"

namespace platform {

class BlobShadowCaster : public Component {
    GAME_CLASS(BlobShadowCaster, Component)
public:
    float radius = 0.5f;
    float opacity = 0.45f;
};

} // namespace platform
