#pragma once
// What the world keeps for each acting collider: its Bullet shape, its own Bullet object when it has one, and where
// it sits on its body.

#include "platform/core/Types.h"
#include "platform/physics/Collider.h"
#include "platform/physics/bullet/ShapeDims.h"

#include <btBulletCollisionCommon.h>
#include <cstdint>
#include <memory>

namespace platform::bullet {

struct ColliderEntry {
    Collider *collider = nullptr;
    // Numbers colliders in the order they started acting, never reused: the key of delivery order and of pair
    // identity (a collider that stops and starts again is a new one, so its overlaps are new too).
    std::uint32_t serial = 0;
    int body = -1;
    int part = -1;
    // Its place in the list of own objects.
    int ownSlot = -1;
    int layer = 0;
    bool trigger = false;
    bool onBodyObject = false;
    bool pending = false;
    std::unique_ptr<btCollisionShape> shape;
    // Its own Bullet object: static solids and every trigger.
    std::unique_ptr<btCollisionObject> object;
    // Its frame relative to its body's object (solid parts) or to its own object (own objects).
    btTransform local = btTransform::getIdentity();
    btVector3 center{0, 0, 0};
    Vec3 scale{1.0f};
    ShapeDims dims;
    std::uint64_t stamp = 0;
};

} // namespace platform::bullet
