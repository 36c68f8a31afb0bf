#include "platform/physics/bullet/BulletConversions.h"
#include "platform/physics/bullet/Poses.h"
#include "platform/physics/bullet/Prefetch.h"
#include "platform/physics/bullet/WorldState.h"

#include <algorithm>
#include <cmath>

namespace platform {

using namespace bullet;

namespace {

// How far any point of a dynamic body may have gone in the step after the broadphase last saw its box: the box
// is taken where the step starts and no longer swept over the predicted motion.
float StepMotion(const btRigidBody &body, float seconds) {
    float motion = body.getLinearVelocity().length() * seconds;
    if (!body.getAngularVelocity().isZero()) {
        btVector3 centre;
        btScalar radius = 0;
        body.getCollisionShape()->getBoundingSphere(centre, radius);
        motion += body.getAngularVelocity().length() * seconds * (radius + centre.length());
    }
    return std::isfinite(motion) ? motion : 0.0f;
}

// How many bodies ahead the passes over every body ask for the memory they will read.
constexpr std::size_t kAhead = 4;

// The body's rigid body component, its transform and its Bullet pose.
void PrefetchPoses(const BodyEntry &b, const CrowdMember &m) {
    Prefetch(b.rigidBody);
    Prefetch(&b.rigidBody->Object().GetTransform());
    Prefetch(m.InRow() ? static_cast<const void *>(&m) : b.body.get());
}

// StepMotion of a member whose state is in its row: it does not turn.
float RowMotion(const CrowdMember &m, float seconds) {
    const float motion = m.linearVelocity.length() * seconds;
    return std::isfinite(motion) ? motion : 0.0f;
}

} // namespace

// Code moved the object: the body goes there and keeps its velocity.
void BulletPhysicsWorld::Impl::Teleport(BodyEntry &b) {
    const SceneObject &object = b.rigidBody->Object();
    const btTransform pose =
        b.offsetIsShift ? ShiftedPose(object, b.offset.getOrigin()) : ObjectPose(object) * b.offset;
    if (CrowdMember *m = RowOf(static_cast<int>(&b - bodies.data()))) {
        m->SetRowPose(pose);
        return;
    }
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
}

btTransform BulletPhysicsWorld::Impl::PoseOf(const BodyEntry &b) const {
    const auto index = static_cast<std::size_t>(&b - bodies.data());
    if (index < crowd.size() && crowd[index].InRow())
        return crowd[index].RowPose();
    return b.body->getWorldTransform();
}

CrowdMember *BulletPhysicsWorld::Impl::RowOf(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= crowd.size() || !crowd[index].InRow())
        return nullptr;
    return &crowd[index];
}

void BulletPhysicsWorld::Impl::SyncBodiesBeforeStep() {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (i + kAhead < bodies.size() && bodies[i + kAhead].inWorld)
            PrefetchPoses(bodies[i + kAhead], crowd[i + kAhead]);
        BodyEntry &b = bodies[i];
        if (!b.inWorld)
            continue;
        RigidBody &rb = *b.rigidBody;
        const BodySettings s = BodySettings::Of(rb);
        if (!(s == b.applied)) {
            if (s.isKinematic != b.applied.isKinematic) {
                Rebuild(static_cast<int>(i));
            } else {
                ApplySettings(b);
                crowd[i].Settle();
            }
        }
        const Transform &t = rb.GetTransform();
        const std::uint64_t stamp = t.ChangeStamp();
        if (stamp != b.stamp) {
            if (t.LossyScale() != b.scale)
                Rescale(static_cast<int>(i));
            else
                Teleport(b);
            b.stamp = stamp;
        }
        if (b.hasChildParts)
            SyncChildParts(static_cast<int>(i));
        if (rb._movePending)
            BeginMove(b);
    }
}

void BulletPhysicsWorld::Impl::Rescale(int index) {
    BodyEntry &b = bodies[index];
    for (int part : b.parts)
        BuildShape(colliders[part]);
    Rebuild(index);
}

// Colliders on child objects of a body: a code move of the child changes its place in the body.
void BulletPhysicsWorld::Impl::SyncChildParts(int index) {
    BodyEntry &b = bodies[index];
    bool moved = false;
    for (int part : b.parts) {
        ColliderEntry &c = colliders[part];
        if (c.onBodyObject)
            continue;
        const Transform &t = c.collider->GetTransform();
        const std::uint64_t stamp = t.ChangeStamp();
        if (stamp == c.stamp)
            continue;
        c.stamp = stamp;
        if (t.LossyScale() != c.scale) {
            Rescale(index);
            return;
        }
        const btTransform local =
            ObjectPose(b.rigidBody->Object()).inverse() * ObjectPose(c.collider->Object()) * Translation(c.center);
        if (SameFrame(local, c.local))
            continue;
        c.local = local;
        moved = true;
        if (b.compound)
            b.compound->updateChildTransform(c.part, local, false);
    }
    if (!moved)
        return;
    if (b.compound) {
        b.compound->recalculateLocalAabb();
        return;
    }
    b.offset = colliders[b.parts[0]].local;
    b.inverseOffset = b.offset.inverse();
    b.offsetIsShift = IsTranslation(b.offset);
    Teleport(b);
}

void BulletPhysicsWorld::Impl::SyncOwnObjectsBeforeStep() {
    bool rescaled = false;
    for (const int index : ownObjects) {
        ColliderEntry &c = colliders[index];
        const Transform &t = c.collider->GetTransform();
        const std::uint64_t stamp = t.ChangeStamp();
        if (stamp == c.stamp)
            continue;
        c.stamp = stamp;
        if (t.LossyScale() != c.scale) {
            MarkCollider(index);
            rescaled = true;
            continue;
        }
        c.object->setWorldTransform(ShiftedPose(c.collider->Object(), c.center));
    }
    // Rebuilt after the walk, which rebuilding would reorder.
    if (rescaled)
        Flush();
}

// The body's pose goes to its transform, and the stamps taken after the write keep it from counting as a move.
// Inline, as the loop below calls it for every dynamic body on every step.
inline void BulletPhysicsWorld::Impl::WriteBack(BodyEntry &b) {
    const btTransform bodyPose = PoseOf(b);
    Transform &t = b.rigidBody->GetTransform();
    if (b.applied.AllRotationFrozen() && b.offsetIsShift) {
        // A crowd member that neither moved nor was pushed keeps its transform (and its stamp, so that neither
        // its children nor the next step's sync see a move).
        const Vec3 position = FromBullet(bodyPose.getOrigin() - bodyPose.getBasis() * b.offset.getOrigin());
        if (position != t.Position())
            t.SetPosition(position);
    } else {
        const btTransform pose = bodyPose * b.inverseOffset;
        t.SetPositionAndRotation(FromBullet(pose.getOrigin()), FromBullet(pose.getRotation()));
    }
    b.stamp = t.ChangeStamp();
    if (!b.hasChildParts)
        return;
    for (int part : b.parts)
        if (!colliders[part].onBodyObject)
            colliders[part].stamp = colliders[part].collider->GetTransform().ChangeStamp();
}

void BulletPhysicsWorld::Impl::SyncBodiesAfterStep(float seconds) {
    float motion = 0.0f;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (i + kAhead < bodies.size() && bodies[i + kAhead].inWorld)
            PrefetchPoses(bodies[i + kAhead], crowd[i + kAhead]);
        BodyEntry &b = bodies[i];
        if (!b.inWorld)
            continue;
        const bool moved = b.moving;
        if (moved)
            EndMove(b, seconds);
        if (!moved && b.applied.isKinematic)
            continue;
        if (!moved)
            motion = std::max(motion, crowd[i].InRow() ? RowMotion(crowd[i], seconds) : StepMotion(*b.body, seconds));
        WriteBack(b);
    }
    queryMargin += motion;
}

} // namespace platform
