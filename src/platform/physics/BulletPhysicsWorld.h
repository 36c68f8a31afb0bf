#pragma once
// The physics world, on Bullet. The engine calls Step then DeliverContacts once per fixed step.
//
// Step: colliders and bodies that started or stopped acting join or leave the world; bodies whose transform code
// moved are teleported (keeping their velocity); moves requested with RigidBody::MoveToPosition are applied; Bullet
// steps; separated layers are pushed apart (below); dynamic bodies write their pose back to their transform; the
// touching pairs of the step are collected.
//
// Separation (PhysicsLayers::separate, for crowds): on a separated layer, dynamic bodies whose one solid collider is a
// sphere or a capsule never meet each other in Bullet. After Bullet's step each such pair whose circles overlap in
// the x-z plane (and whose heights meet) is pushed apart along the line between their centres, by the layer's
// strength times the overlap (1: until they just touch), the lighter body further; a body frozen on an axis leaves
// that axis's share to the other, and one taking a MoveToPosition pushes without being pushed. One pass a step, in a
// fixed order, so a tightly packed crowd spreads over a few steps. Positions only: velocities are Bullet's. These
// pairs report no OnCollisionStay. Everything else these bodies touch (other layers, triggers, static and kinematic
// colliders) goes through Bullet as before, with its contacts and callbacks.
//
// DeliverContacts: OnTriggerContact once when a trigger and another collider start to overlap (again only after they
// have been apart for a step), OnCollisionStay on every step while two solid colliders touch; each goes to the
// behaviours of both colliders' own objects. A trigger reports whatever carries either side (static, kinematic,
// moved by its transform, dynamic), other triggers included; two colliders of which neither is a trigger nor on a
// dynamic body never touch. Pairs whose collider was disabled or made inactive are skipped, even within the same
// delivery; a removal takes effect at the frame's end, so until then its pairs are still reported. Callbacks may
// remove, disable and spawn. Delivery order is fixed for the same inputs: triggers first, then stays, each by the order
// in which the colliders started acting (never by addresses). Only behaviours whose class overrides the callback are
// called (ClassInfo::listensTo...), and a stay pair with no listener on either side is not delivered at all.
//
// Bullet types stay inside bullet/ and this folder's .cpp files.

#include "platform/core/Engine.h"
#include "platform/core/Types.h"
#include "platform/physics/PhysicsLayers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Collider;
class RigidBody;

struct PhysicsSettings {
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    // Bullet keeps contact manifolds and pair algorithms in pools of this many; a step that needs more allocates on
    // the heap, so size it for the most touching pairs expected (a packed crowd has about six per body).
    int contactPoolSize = 4096;
};

class BulletPhysicsWorld final : public PhysicsWorld {
public:
    explicit BulletPhysicsWorld(PhysicsSettings settings = {});
    ~BulletPhysicsWorld() override;
    BulletPhysicsWorld(const BulletPhysicsWorld &) = delete;
    BulletPhysicsWorld &operator=(const BulletPhysicsWorld &) = delete;

    // The engine's physics world when it is a Bullet one, else null.
    static BulletPhysicsWorld *Of(Engine &engine) { return dynamic_cast<BulletPhysicsWorld *>(&engine.Physics()); }

    void Step(float seconds) override;
    void DeliverContacts() override;
    void ReserveAhead(float share) override;

    // Replaces the layer table; every collider's layer is looked up again before the next step.
    void SetLayers(PhysicsLayers layers);
    const PhysicsLayers &Layers() const;

    // Every acting collider that overlaps the sphere and whose layer is in the mask (bit n = layer n), in the order
    // they started acting. Poses are those of the last physics step (colliders that started acting since are placed
    // where their objects are). No allocation once `out` has grown to size.
    void OverlapSphere(Vec3 center, float radius, std::uint32_t layerMask, std::vector<Collider *> &out,
                       bool includeTriggers = true);

    // Bullet's continuous collision for a dynamic body that is not a crowd member: a step in which it moves further
    // than `motionThreshold` sweeps it as a sphere of `sweptRadius`, so that it cannot pass through thin things (0:
    // off, as every body starts). While any body has it, each step is left as Bullet has it (slower).
    void SetContinuousCollision(RigidBody &body, float motionThreshold, float sweptRadius);

    // Touching pairs found by the last step (triggers and solids; pairs kept apart by separation are not counted).
    std::size_t TouchingPairCount() const;

private:
    friend class Collider;
    friend class RigidBody;
    void AddCollider(Collider &collider);
    void RemoveCollider(Collider &collider);
    void AddBody(RigidBody &body);
    void RemoveBody(RigidBody &body);
    RigidBody *BodyOf(const Collider &collider) const;
    void BodyPose(const RigidBody &body, Vec3 &position, Quat &rotation) const;
    // RigidBody's velocity and force, wherever the world keeps them (a crowd member's row, or Bullet's body).
    Vec3 BodyVelocity(const RigidBody &body) const;
    void SetBodyVelocity(RigidBody &body, Vec3 velocity);
    void SetBodyAngularVelocity(RigidBody &body, Vec3 velocity);
    void AddBodyForce(RigidBody &body, Vec3 force);

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace platform
