#pragma once
// Light, fog and sky of a level; the first active one is used.

#include "platform/core/Component.h"
#include "platform/core/Types.h"

namespace platform {

class Environment : public Component {
    GAME_CLASS(Environment, Component)
public:
    Vec3 lightDirection{0.3f, -1.0f, 0.5f};
    Color lightColor{0.8f, 0.8f, 0.8f, 1.0f};
    Color ambientColor{0.4f, 0.4f, 0.45f, 1.0f};
    Color fogColor{0.55f, 0.65f, 0.8f, 1.0f};
    float fogStart = 40.0f;
    float fogEnd = 120.0f;
    Color skyTop{0.45f, 0.6f, 0.85f, 1.0f};
    Color skyBottom{0.75f, 0.82f, 0.9f, 1.0f};
};

} // namespace platform
