/*
 * The component's side of a rigid body: it checks the content fields, joins and leaves the Bullet
 * world with activation, and forwards motion calls to that world. Without a Bullet body,
 * velocities read as zero, and velocity changes and forces are dropped, not kept for later. Poses
 * then come from the transform when there is no world either.
 */
#include "platform/physics/RigidBody.h"

#include "platform/physics/BulletPhysicsWorld.h"
#include "platform/physics/bullet/BulletConversions.h"

#include <btBulletDynamicsCommon.h>

namespace platform {

using bullet::FromBullet;

GAME_REGISTER(RigidBody) {
    c.OnePerObject();
    c.Field("mass", &RigidBody::mass, kAmountRange);
    c.Field("useGravity", &RigidBody::useGravity);
    c.Field("isKinematic", &RigidBody::isKinematic);
    c.Field("linearDrag", &RigidBody::linearDrag, kDistanceRange);
    c.Field("angularDrag", &RigidBody::angularDrag, kDistanceRange);
    c.Field("freezePositionX", &RigidBody::freezePositionX);
    c.Field("freezePositionY", &RigidBody::freezePositionY);
    c.Field("freezePositionZ", &RigidBody::freezePositionZ);
    c.Field("freezeRotationX", &RigidBody::freezeRotationX);
    c.Field("freezeRotationY", &RigidBody::freezeRotationY);
    c.Field("freezeRotationZ", &RigidBody::freezeRotationZ);
    c.Check(&RigidBody::CheckContent);
}

Result<void> RigidBody::CheckContent() const {
    // Zero is refused as well as negative values and NaN; Bullet treats a mass of zero as a static
    // body.
    if (!(mass > 0.0f))
        return Error{"mass must be above 0"};
    if (!(linearDrag >= 0.0f) || !(angularDrag >= 0.0f))
        return Error{"linearDrag and angularDrag must not be negative"};
    return Success();
}

Vec3 RigidBody::Velocity() const {
    return _body ? _world->BodyVelocity(*this) : Vec3(0.0f);
}

void RigidBody::SetVelocity(Vec3 velocity) {
    if (_body)
        _world->SetBodyVelocity(*this, velocity);
}

Vec3 RigidBody::AngularVelocity() const {
    // Read from Bullet's body directly, unlike the linear velocity, which the world may keep in a
    // crowd member's row.
    return _body ? FromBullet(_body->getAngularVelocity()) : Vec3(0.0f);
}

void RigidBody::SetAngularVelocity(Vec3 velocity) {
    if (_body)
        _world->SetBodyAngularVelocity(*this, velocity);
}

Vec3 RigidBody::Position() const {
    Vec3 position;
    Quat rotation;
    if (!_world)
        return GetTransform().Position();
    _world->BodyPose(*this, position, rotation);
    return position;
}

Quat RigidBody::Rotation() const {
    Vec3 position;
    Quat rotation;
    if (!_world)
        return GetTransform().Rotation();
    _world->BodyPose(*this, position, rotation);
    return rotation;
}

void RigidBody::MoveToPosition(Vec3 position) {
    // With no body there is no step to wait for, so the transform moves at once.
    if (!_body) {
        GetTransform().SetPosition(position);
        return;
    }
    // Only recorded here for the next step to apply; a second call before then replaces the first
    // target.
    _moveTarget = position;
    _movePending = true;
}

void RigidBody::AddForce(Vec3 force) {
    // A kinematic body is outside Bullet's force clearing: a force kept there would land all at once later.
    if (_body && !isKinematic)
        _world->AddBodyForce(*this, force);
}

void RigidBody::OnActivated() {
    if (!HasContext())
        return;
    if (BulletPhysicsWorld *world = BulletPhysicsWorld::Of(Context()))
        world->AddBody(*this);
}

void RigidBody::OnDeactivated() {
    if (_world)
        _world->RemoveBody(*this);
}

} // namespace platform
