#pragma once
// A capsule along the object's y axis: `height` is the whole length, caps included (never less than two radii).
// The x/z scale scales the radius, the y scale the height.

#include "platform/physics/Collider.h"

namespace platform {

class CapsuleCollider : public Collider {
    GAME_CLASS(CapsuleCollider, Collider)
public:
    float radius = 0.5f;
    float height = 2.0f;

    ColliderShape Shape() const override;

private:
    Result<void> CheckContent() const;
};

} // namespace platform
