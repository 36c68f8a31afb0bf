/*
 * Passes physics calls on to Impl, which holds the tables of colliders, bodies and crowd members,
 * and converts between the engine's vectors and Bullet's. Colliders and bodies carry an index into
 * those tables, negative while they have no entry. Calls on velocity and force first ask RowOf for
 * a crowd row; where there is one it holds the motion, otherwise the Bullet body does.
 */
#include "platform/physics/BulletPhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/core/SpareBuffers.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/bullet/BulletConversions.h"
#include "platform/physics/bullet/BulletMemoryPool.h"
#include "platform/physics/bullet/WorldState.h"

#include <utility>

namespace platform {

BulletPhysicsWorld::BulletPhysicsWorld(PhysicsSettings settings) : _impl(std::make_unique<Impl>(*this, settings)) {}

// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
BulletPhysicsWorld::~BulletPhysicsWorld() = default;

void BulletPhysicsWorld::Step(float seconds) {
    _impl->Step(seconds);
}

void BulletPhysicsWorld::DeliverContacts() {
    _impl->DeliverContacts();
}

void BulletPhysicsWorld::ReserveAhead(float share) {
    for (bullet::SeparationGrid &grid : _impl->grids)
        grid.ReserveAhead(share);
    for (std::vector<int> &members : _impl->gridBodies)
        ReserveShareAhead(members, share);
    ReserveShareAhead(_impl->savedMotions, share);
    _impl->broadphase->ReserveAhead(share);
    _impl->world->ReserveAhead(share);
    // A static call: the pool does not belong to this world alone, unlike the stores above.
    bullet::BulletMemoryPool::ReserveAhead(share);
}

void BulletPhysicsWorld::SetLayers(PhysicsLayers layers) {
    if (layers.names.empty() || layers.collidesWith.size() != layers.names.size()) {
        Log::Error("physics", "a layer table needs one collision mask per layer name; the table was not changed");
        return;
    }
    // Every entry is checked before anything is assigned, so a refused table leaves the old one
    // whole. The negated comparisons refuse NaN too.
    for (const LayerSeparation &separation : layers.separate)
        if (separation.layer < 0 || separation.layer >= static_cast<int>(layers.names.size()) ||
            !(separation.cellSize > 0.0f) || !(separation.strength > 0.0f) || separation.strength > 1.0f) {
            Log::Error("physics", "a separated layer needs a known layer, a cell size above 0 and a strength in (0, "
                                  "1]; the table was not changed");
            return;
        }
    // The parameter is moved from here, so the code below reads the stored table.
    _impl->layers = std::move(layers);
    _impl->filter.SetLayers(_impl->layers);
    // Grids and gridBodies run parallel to the list of separated layers, one entry each in the
    // same order.
    _impl->grids.resize(_impl->layers.separate.size());
    // One bit per separated layer: layers 3 and 5 give 8 + 32 = 40.
    _impl->crowdPairing.crowdLayers = 0;
    for (const LayerSeparation &separation : _impl->layers.separate)
        _impl->crowdPairing.crowdLayers |= 1u << separation.layer;
    _impl->gridBodies.resize(_impl->layers.separate.size());
    _impl->reportedLayers.clear();
    // Every collider looks its layer up again, and every body takes its new layer with it.
    for (std::size_t i = 0; i < _impl->colliders.size(); ++i)
        if (_impl->colliders[i].collider)
            _impl->MarkCollider(static_cast<int>(i));
    for (std::size_t i = 0; i < _impl->bodies.size(); ++i)
        if (_impl->bodies[i].rigidBody)
            _impl->MarkBody(static_cast<int>(i));
}

const PhysicsLayers &BulletPhysicsWorld::Layers() const {
    return _impl->layers;
}

void BulletPhysicsWorld::OverlapSphere(Vec3 center, float radius, std::uint32_t layerMask, std::vector<Collider *> &out,
                                       bool includeTriggers) {
    _impl->OverlapSphere(center, radius, layerMask, out, includeTriggers);
}

std::size_t BulletPhysicsWorld::TouchingPairCount() const {
    return _impl->touchingPairs;
}

void BulletPhysicsWorld::AddCollider(Collider &collider) {
    _impl->AddCollider(collider);
}
void BulletPhysicsWorld::RemoveCollider(Collider &collider) {
    _impl->RemoveCollider(collider);
}
void BulletPhysicsWorld::AddBody(RigidBody &body) {
    _impl->AddBody(body);
}
void BulletPhysicsWorld::RemoveBody(RigidBody &body) {
    _impl->RemoveBody(body);
}

RigidBody *BulletPhysicsWorld::BodyOf(const Collider &collider) const {
    if (collider._entry < 0)
        return nullptr;
    const bullet::ColliderEntry &c = _impl->colliders[collider._entry];
    if (c.body >= 0)
        return _impl->bodies[c.body].rigidBody;
    // Neither on a body nor waiting to join one.
    if (!c.pending)
        return nullptr;
    // It started acting since the last step: the body it is about to join.
    const int owner = _impl->OwnerOf(collider);
    return owner < 0 ? nullptr : _impl->bodies[owner].rigidBody;
}

void BulletPhysicsWorld::BodyPose(const RigidBody &body, Vec3 &position, Quat &rotation) const {
    const Transform &t = body.GetTransform();
    // The transform is the answer unless Bullet holds a newer pose, which then overwrites it
    // below.
    position = t.Position();
    rotation = t.Rotation();
    if (body._entry < 0)
        return;
    const bullet::BodyEntry &b = _impl->bodies[body._entry];
    // Before the body joined the world, or after code moved the object, the transform is where the body will be.
    if (!b.inWorld || t.ChangeStamp() != b.stamp)
        return;
    // Multiplying by the inverse offset on the right turns the pose of Bullet's body into that of
    // the object.
    const btTransform pose = _impl->PoseOf(b) * b.inverseOffset;
    position = bullet::FromBullet(pose.getOrigin());
    rotation = bullet::FromBullet(pose.getRotation());
}

void BulletPhysicsWorld::SetContinuousCollision(RigidBody &body, float motionThreshold, float sweptRadius) {
    // Has no effect before the body exists in Bullet; the values are not kept for later.
    if (!body._body)
        return;
    // The crowd's passes step its members without it.
    if (static_cast<std::size_t>(body._entry) < _impl->crowd.size() && _impl->crowd[body._entry].grid >= 0) {
        Log::Warning("physics", body.Object().Name() + ": a crowd member has no continuous collision");
        return;
    }
    body._body->setCcdMotionThreshold(motionThreshold);
    body._body->setCcdSweptSphereRadius(sweptRadius);
}

// Without a crowd row the Bullet body is read directly, so it must exist.
Vec3 BulletPhysicsWorld::BodyVelocity(const RigidBody &body) const {
    if (const bullet::CrowdMember *m = _impl->RowOf(body._entry))
        return bullet::FromBullet(m->linearVelocity);
    return bullet::FromBullet(body._body->getLinearVelocity());
}

// The factor scales each axis, so a locked one stays still: (3, 2, 0) with factor (1, 0, 1)
// becomes (3, 0, 0).
void BulletPhysicsWorld::SetBodyVelocity(RigidBody &body, Vec3 velocity) {
    if (bullet::CrowdMember *m = _impl->RowOf(body._entry))
        m->linearVelocity = bullet::ToBullet(velocity) * m->LinearFactor();
    else
        body._body->setLinearVelocity(bullet::ToBullet(velocity) * body._body->getLinearFactor());
}

void BulletPhysicsWorld::SetBodyAngularVelocity(RigidBody &body, Vec3 velocity) {
    const btVector3 angular = bullet::ToBullet(velocity) * body._body->getAngularFactor();
    // A member that turns is Bullet's to step; one that stops may go back to its row.
    const auto entry = static_cast<std::size_t>(body._entry);
    // An index of -1 becomes the largest size_t, fails the bound and gives null, as does one past
    // the crowd's end.
    bullet::CrowdMember *m = entry < _impl->crowd.size() ? &_impl->crowd[entry] : nullptr;
    // The test is on the spin after the factor, so turning about a locked axis counts as stopping.
    // Hold comes before the new spin is set and Settle after it, when the Bullet body has already
    // stopped.
    if (m && !angular.isZero())
        m->Hold();
    body._body->setAngularVelocity(angular);
    if (m && angular.isZero())
        m->Settle();
}

// Adds to the force gathered so far. The row applies the linear factor here, while
// applyCentralForce does so itself.
void BulletPhysicsWorld::AddBodyForce(RigidBody &body, Vec3 force) {
    if (bullet::CrowdMember *m = _impl->RowOf(body._entry))
        m->totalForce += bullet::ToBullet(force) * m->LinearFactor();
    else
        body._body->applyCentralForce(bullet::ToBullet(force));
}

} // namespace platform
