/*
 * Turns a collider's description into the Bullet shape its entry owns, with the object's scale
 * baked into the sizes. The same sizes go into the entry's dims, which separation reads, so both
 * are set together. A later scale change reaches neither until the shape is built again.
 */
#include "platform/physics/bullet/BulletConversions.h"
#include "platform/physics/bullet/WorldState.h"

#include <algorithm>
#include <cmath>

namespace platform {

using namespace bullet;

namespace {

// Bullet's default collision margin, shrunk for boxes thinner than it.
constexpr float kBoxMargin = 0.04f;
constexpr float kMinExtent = 1e-4f;

} // namespace

bool BulletPhysicsWorld::Impl::BuildShape(ColliderEntry &c) {
    const Collider &collider = *c.collider;
    const ColliderShape shape = collider.Shape();
    c.scale = collider.GetTransform().LossyScale();
    const Vec3 scale = glm::abs(c.scale);
    // The signed scale mirrors the centre with the object; the sizes below take the absolute one.
    c.center = ToBullet(collider.center * c.scale);
    c.dims = {};
    c.dims.kind = shape.kind;
    switch (shape.kind) {
    case ColliderShapeKind::Box: {
        const Vec3 half = glm::max(0.5f * glm::abs(shape.size) * scale, Vec3(kMinExtent));
        auto box = std::make_unique<btBoxShape>(ToBullet(half));
        // A smallest half extent of 0.02 gives a margin of 0.01.
        box->setMargin(std::min(kBoxMargin, 0.5f * std::min(half.x, std::min(half.y, half.z))));
        c.dims.halfExtents = ToBullet(half);
        c.shape = std::move(box);
        return true;
    }
    case ColliderShapeKind::Sphere: {
        const float radius =
            std::max(std::abs(shape.radius) * std::max(scale.x, std::max(scale.y, scale.z)), kMinExtent);
        c.dims.radius = radius;
        c.shape = std::make_unique<btSphereShape>(radius);
        return true;
    }
    case ColliderShapeKind::Capsule: {
        const float radius = std::max(std::abs(shape.radius) * std::max(scale.x, scale.z), kMinExtent);
        // The height includes both caps: radius 0.5, height 2 and scale (1, 3, 2) give radius 1
        // and segment 4.
        const float segment = std::max(std::abs(shape.height) * scale.y - 2.0f * radius, 0.0f);
        c.dims.radius = radius;
        c.dims.halfSegment = 0.5f * segment;
        c.shape = std::make_unique<btCapsuleShape>(radius, segment);
        return true;
    }
    case ColliderShapeKind::None:
        break;
    }
    c.shape.reset();
    return false;
}

} // namespace platform
