#pragma once
// The shape as built, for the exact overlap tests of queries (Bullet's boxes keep their margin inside the size).

#include "platform/physics/Collider.h"

#include <LinearMath/btTransform.h>

namespace platform::bullet {

struct ShapeDims {
    ColliderShapeKind kind = ColliderShapeKind::None;
    btVector3 halfExtents{0, 0, 0};
    float radius = 0.0f;
    float halfSegment = 0.0f;

    // Whether the shape, placed at `frame`, meets the sphere.
    bool OverlapsSphere(const btTransform &frame, const btVector3 &center, float sphereRadius) const {
        const btVector3 local = frame.invXform(center);
        switch (kind) {
        case ColliderShapeKind::Sphere:
            return local.length2() <= (radius + sphereRadius) * (radius + sphereRadius);
        case ColliderShapeKind::Box: {
            const btVector3 &h = halfExtents;
            const btVector3 closest(btClamped(local.x(), -h.x(), h.x()), btClamped(local.y(), -h.y(), h.y()),
                                    btClamped(local.z(), -h.z(), h.z()));
            return (local - closest).length2() <= sphereRadius * sphereRadius;
        }
        case ColliderShapeKind::Capsule: {
            const btVector3 axis(0, btClamped(local.y(), -halfSegment, halfSegment), 0);
            return (local - axis).length2() <= (radius + sphereRadius) * (radius + sphereRadius);
        }
        case ColliderShapeKind::None:
            return false;
        }
        return false;
    }
};

} // namespace platform::bullet
