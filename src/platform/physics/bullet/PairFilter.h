#pragma once
// Ignored pairs never reach the narrow phase: layers that do not collide, two colliders of which neither is a trigger
// nor on a dynamic body, two things carried by the same body, trigger-only bodies (ghosts) with anything, and two
// bodies of one layer that separation keeps apart.

#include "platform/physics/PhysicsLayers.h"

#include <btBulletCollisionCommon.h>
#include <cstdint>

namespace platform::bullet {

class PairFilter final : public btOverlapFilterCallback {
public:
    // A copy of the layer table's masks: the filter runs for every overlapping pair on every step.
    std::uint32_t collidesWith[PhysicsLayers::kMaxLayers] = {};

    void SetLayers(const PhysicsLayers &layers);

    bool needBroadphaseCollision(btBroadphaseProxy *proxy0, btBroadphaseProxy *proxy1) const override;
};

} // namespace platform::bullet
