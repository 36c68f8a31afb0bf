/*
 * Describes a box to the physics world by its full edge lengths, a content field that must be
 * above zero on every axis.
 */
#include "platform/physics/BoxCollider.h"

namespace platform {

GAME_REGISTER(BoxCollider) {
    c.Field("size", &BoxCollider::size, kDistanceRange);
    c.Check(&BoxCollider::CheckContent);
}

ColliderShape BoxCollider::Shape() const {
    ColliderShape shape;
    shape.kind = ColliderShapeKind::Box;
    shape.size = size;
    return shape;
}

Result<void> BoxCollider::CheckContent() const {
    // Negated so that a NaN edge fails as well.
    if (!(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f))
        return Error{"size must be above 0 on every axis"};
    return Success();
}

} // namespace platform
