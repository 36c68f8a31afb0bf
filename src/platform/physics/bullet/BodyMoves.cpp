#include "platform/physics/bullet/BulletConversions.h"
#include "platform/physics/bullet/WorldState.h"

namespace platform {

using namespace bullet;

void BulletPhysicsWorld::Impl::BeginMove(BodyEntry &b) {
    RigidBody &rb = *b.rigidBody;
    rb._movePending = false;
    CrowdMember &member = crowd[static_cast<std::size_t>(&b - bodies.data())];
    // Bullet steps the move: the member's state stays in its body until the move ends.
    member.Hold();
    member.moving = true;
    btRigidBody &body = *b.body;
    const btTransform target = ToBullet(rb._moveTarget, rb.GetTransform().Rotation()) * b.offset;
    // Bullet gives a kinematic body the velocity that carries it from its interpolation pose to its pose, so it
    // sweeps there and pushes what is in the way.
    body.setInterpolationWorldTransform(body.getWorldTransform());
    body.setWorldTransform(target);
    b.moving = true;
    b.movingDynamic = !b.applied.isKinematic;
    if (!b.movingDynamic)
        return;
    SavedMotion &saved = SavedMotionOf(static_cast<int>(&b - bodies.data()));
    saved.linear = body.getLinearVelocity();
    saved.angular = body.getAngularVelocity();
    saved.force = body.getTotalForce();
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0.0f, btVector3(0, 0, 0));
    body.updateInertiaTensor();
}

void BulletPhysicsWorld::Impl::EndMove(BodyEntry &b, float seconds) {
    b.moving = false;
    CrowdMember &member = crowd[static_cast<std::size_t>(&b - bodies.data())];
    member.moving = false;
    btRigidBody &body = *b.body;
    body.setInterpolationWorldTransform(body.getWorldTransform());
    if (!b.movingDynamic) {
        member.Settle();
        return;
    }
    ApplySettings(b);
    SavedMotion &saved = SavedMotionOf(static_cast<int>(&b - bodies.data()));
    // The move itself leaves the velocity as it was; forces added for this step still count.
    body.setLinearVelocity(saved.linear + saved.force * (body.getInvMass() * seconds));
    body.setAngularVelocity(saved.angular);
    saved = savedMotions.back();
    savedMotions.pop_back();
    member.Settle();
}

// An entry given back in the middle of a move leaves its motion here; the entry's next move takes the same place.
SavedMotion &BulletPhysicsWorld::Impl::SavedMotionOf(int entry) {
    for (SavedMotion &saved : savedMotions)
        if (saved.entry == entry)
            return saved;
    savedMotions.push_back(SavedMotion{entry});
    return savedMotions.back();
}

} // namespace platform
