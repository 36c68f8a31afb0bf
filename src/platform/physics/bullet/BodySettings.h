#pragma once
// A rigid body's level-data fields as last given to Bullet: read before every step, and applied again when they
// differ.

#include "platform/physics/RigidBody.h"

#include <algorithm>

namespace platform::bullet {

struct BodySettings {
    float mass = 1.0f;
    float linearDrag = 0.0f;
    float angularDrag = 0.0f;
    bool useGravity = true;
    bool isKinematic = false;
    // Position x, y, z, then rotation x, y, z.
    bool freeze[6] = {};

    static BodySettings Of(const RigidBody &rb) {
        BodySettings s;
        s.mass = rb.mass;
        s.linearDrag = rb.linearDrag;
        s.angularDrag = rb.angularDrag;
        s.useGravity = rb.useGravity;
        s.isKinematic = rb.isKinematic;
        s.freeze[0] = rb.freezePositionX;
        s.freeze[1] = rb.freezePositionY;
        s.freeze[2] = rb.freezePositionZ;
        s.freeze[3] = rb.freezeRotationX;
        s.freeze[4] = rb.freezeRotationY;
        s.freeze[5] = rb.freezeRotationZ;
        return s;
    }

    bool AllRotationFrozen() const { return freeze[3] && freeze[4] && freeze[5]; }

    bool operator==(const BodySettings &o) const {
        return mass == o.mass && linearDrag == o.linearDrag && angularDrag == o.angularDrag &&
               useGravity == o.useGravity && isKinematic == o.isKinematic && std::equal(freeze, freeze + 6, o.freeze);
    }
};

} // namespace platform::bullet
