#pragma once
// A sphere of the given radius centred on `center`. Under a non-uniform scale the largest axis scales the radius.

#include "platform/physics/Collider.h"

namespace platform {

class SphereCollider : public Collider {
    GAME_CLASS(SphereCollider, Collider)
public:
    float radius = 0.5f;

    ColliderShape Shape() const override;

private:
    Result<void> CheckContent() const;
};

} // namespace platform
