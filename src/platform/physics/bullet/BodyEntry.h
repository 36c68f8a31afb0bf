#pragma once
// What the world keeps for each acting rigid body: its Bullet body and shape, the collider entries it carries, the
// settings last applied, and its place in separation and in a move.

#include "platform/core/Types.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/bullet/BodySettings.h"
#include "platform/physics/bullet/BodySlab.h"
#include "platform/physics/bullet/ObjectTags.h"

#include <btBulletDynamicsCommon.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::bullet {

struct BodyEntry {
    // What the passes before and after every step read of each body comes first, together: one cache line a body.
    RigidBody *rigidBody = nullptr;
    BodySlab::Body body;
    std::uint64_t stamp = 0;
    BodySettings applied;
    bool inWorld = false;
    bool hasChildParts = false;
    bool offsetIsShift = true;
    // A MoveToPosition in progress: the dynamic body steps as a kinematic one and gets these back after.
    bool moving = false;
    // The shape's frame relative to the object: a single collider's own frame, identity for a compound.
    btTransform offset = btTransform::getIdentity();
    btTransform inverseOffset = btTransform::getIdentity();
    std::unique_ptr<btCompoundShape> compound;
    // Collider entries it carries: solid parts (compound children, in order) and triggers.
    std::vector<int> members;
    std::vector<int> parts;
    Vec3 scale{1.0f};
    int kind = kGhost;
    bool pending = false;
    // A dynamic body on a MoveToPosition: its velocities and force wait in the world's saved motions.
    bool movingDynamic = false;
};

} // namespace platform::bullet
