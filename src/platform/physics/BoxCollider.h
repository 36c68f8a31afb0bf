#pragma once
// A box of the given size (full edge lengths), centred on `center`, in the object's axes.

#include "platform/physics/Collider.h"

namespace platform {

class BoxCollider : public Collider {
    GAME_CLASS(BoxCollider, Collider)
public:
    Vec3 size{1.0f};

    ColliderShape Shape() const override;

private:
    Result<void> CheckContent() const;
};

} // namespace platform
