/*
 * Publishes the capsule's radius and height as content fields with a validity check, and copies
 * both, unscaled, into the ColliderShape that the world builds from.
 */
#include "platform/physics/CapsuleCollider.h"

namespace platform {

GAME_REGISTER(CapsuleCollider) {
    c.Field("radius", &CapsuleCollider::radius, kDistanceRange);
    c.Field("height", &CapsuleCollider::height, kDistanceRange);
    c.Check(&CapsuleCollider::CheckContent);
}

ColliderShape CapsuleCollider::Shape() const {
    ColliderShape shape;
    shape.kind = ColliderShapeKind::Capsule;
    shape.radius = radius;
    shape.height = height;
    return shape;
}

Result<void> CapsuleCollider::CheckContent() const {
    // Negated so that NaN, which fails every comparison, is refused too.
    if (!(radius > 0.0f))
        return Error{"radius must be above 0"};
    if (!(height >= 0.0f))
        return Error{"height must not be negative"};
    return Success();
}

} // namespace platform
