/*
 * Registers the radius with its range and check, and passes it on unscaled as a shape description.
 */
#include "platform/physics/SphereCollider.h"

namespace platform {

GAME_REGISTER(SphereCollider) {
    c.Field("radius", &SphereCollider::radius, kDistanceRange);
    c.Check(&SphereCollider::CheckContent);
}

ColliderShape SphereCollider::Shape() const {
    ColliderShape shape;
    shape.kind = ColliderShapeKind::Sphere;
    shape.radius = radius;
    return shape;
}

Result<void> SphereCollider::CheckContent() const {
    // The negated test also refuses NaN, which `radius <= 0` would let through.
    if (!(radius > 0.0f))
        return Error{"radius must be above 0"};
    return Success();
}

} // namespace platform
