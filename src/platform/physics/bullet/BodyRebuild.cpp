#include "platform/core/Log.h"
#include "platform/physics/bullet/BulletConversions.h"
#include "platform/physics/bullet/ObjectTags.h"
#include "platform/physics/bullet/Poses.h"
#include "platform/physics/bullet/WorldState.h"

#include <algorithm>
#include <cmath>

namespace platform {

using namespace bullet;

// A body's shape is its single solid collider's, in that collider's frame, or a compound of several in the
// object's frame; a body with no solid collider is a ghost that moves but touches nothing.
void BulletPhysicsWorld::Impl::Rebuild(int index) {
    BodyEntry &b = bodies[index];
    b.pending = false;
    LeaveWorld(index);
    RigidBody &rb = *b.rigidBody;
    std::sort(b.parts.begin(), b.parts.end(), [&](int x, int y) { return colliders[x].serial < colliders[y].serial; });
    const btTransform bodyPose = ObjectPose(rb.Object());
    const btTransform inverseBody = bodyPose.inverse();
    b.hasChildParts = false;
    for (std::size_t k = 0; k < b.parts.size(); ++k) {
        ColliderEntry &c = colliders[b.parts[k]];
        c.part = static_cast<int>(k);
        c.onBodyObject = &c.collider->Object() == &rb.Object();
        c.local = c.onBodyObject ? Translation(c.center)
                                 : inverseBody * ObjectPose(c.collider->Object()) * Translation(c.center);
        c.stamp = c.collider->GetTransform().ChangeStamp();
        b.hasChildParts = b.hasChildParts || !c.onBodyObject;
    }

    btCollisionShape *shape = &emptyShape;
    b.compound.reset();
    b.offset = btTransform::getIdentity();
    if (b.parts.size() == 1) {
        shape = colliders[b.parts[0]].shape.get();
        b.offset = colliders[b.parts[0]].local;
    } else if (b.parts.size() > 1) {
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
        for (int part : b.parts)
            b.compound->addChildShape(colliders[part].local, colliders[part].shape.get());
        shape = b.compound.get();
    }
    b.inverseOffset = b.offset.inverse();
    b.offsetIsShift = IsTranslation(b.offset);
    b.body->setCollisionShape(shape);

    const int layer = b.parts.empty() ? 0 : colliders[b.parts[0]].layer;
    for (int part : b.parts)
        if (colliders[part].layer != layer)
            Log::Warning("physics", rb.Object().Name() +
                                        ": solid colliders of one body on different layers; the "
                                        "body collides as layer \"" +
                                        layers.names[layer] + "\"");
    if (crowd.size() < bodies.size())
        crowd.resize(bodies.size());
    ApplySettings(b);
    b.kind = b.parts.empty() ? kGhost : (b.applied.isKinematic ? kKinematicSolid : kDynamicSolid);
    const int separation = SeparationOf(b, layer);
    const btTransform pose = bodyPose * b.offset;
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.body->setUserIndex(b.parts.size() == 1 ? b.parts[0] : -1);
    b.body->setUserIndex2(Encode(layer, b.kind, true, separation >= 0));
    b.body->setUserIndex3(index + 1);
    world->addRigidBody(b.body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    // addRigidBody hands every dynamic body the world's gravity and puts kinematic ones to sleep.
    b.body->setGravity(b.applied.useGravity ? ToBullet(settings.gravity) : btVector3(0, 0, 0));
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    b.inWorld = true;
    if (separation >= 0) {
        const ShapeDims &dims = colliders[b.parts[0]].dims;
        CrowdMember &m = crowd[index];
        m.body = b.body.get();
        m.proxy = b.body->getBroadphaseHandle();
        m.grid = separation;
        m.radius = dims.radius;
        m.halfHeight = dims.halfSegment + dims.radius;
        m.moving = false;
        m.boxTurns = colliders[b.parts[0]].shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
        m.gravityForce = b.body->getGravity() * b.body->getLinearFactor();
        m.held = true;
        m.Settle();
    }
    b.stamp = rb.GetTransform().ChangeStamp();
    b.scale = rb.GetTransform().LossyScale();
}

// Separation keeps apart dynamic bodies of a separated layer whose one solid collider is a sphere or a capsule.
int BulletPhysicsWorld::Impl::SeparationOf(const BodyEntry &b, int layer) const {
    if (b.kind != kDynamicSolid || b.parts.size() != 1)
        return -1;
    const ColliderShapeKind shape = colliders[b.parts[0]].dims.kind;
    if (shape != ColliderShapeKind::Sphere && shape != ColliderShapeKind::Capsule)
        return -1;
    const LayerSeparation *separation = layers.SeparationOf(layer);
    return separation ? static_cast<int>(separation - layers.separate.data()) : -1;
}

void BulletPhysicsWorld::Impl::ApplySettings(BodyEntry &b) {
    const BodySettings s = BodySettings::Of(*b.rigidBody);
    CrowdMember &m = crowd[static_cast<std::size_t>(&b - bodies.data())];
    // The settings are Bullet's to apply; the caller gives the state back to the row.
    m.Hold();
    btRigidBody &body = *b.body;
    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (s.isKinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    const float mass = s.isKinematic ? 0.0f : std::max(s.mass, 1e-6f);
    btVector3 inertia(0, 0, 0);
    if (!s.isKinematic && body.getCollisionShape() != &emptyShape)
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
    body.updateInertiaTensor();
    // Bullet scales velocity by (1 - damping)^seconds; this damping makes that e^(-drag * seconds).
    body.setDamping(1.0f - std::exp(-std::max(s.linearDrag, 0.0f)), 1.0f - std::exp(-std::max(s.angularDrag, 0.0f)));
    const btVector3 linear(s.freeze[0] ? 0.0f : 1.0f, s.freeze[1] ? 0.0f : 1.0f, s.freeze[2] ? 0.0f : 1.0f);
    const btVector3 angular(s.freeze[3] ? 0.0f : 1.0f, s.freeze[4] ? 0.0f : 1.0f, s.freeze[5] ? 0.0f : 1.0f);
    body.setLinearFactor(linear);
    body.setAngularFactor(angular);
    // Bullet integrates the stored velocity whatever the factors, so frozen axes are cleared here too.
    body.setLinearVelocity(body.getLinearVelocity() * linear);
    body.setAngularVelocity(body.getAngularVelocity() * angular);
    int bodyFlags =
        s.useGravity ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : body.getFlags() | BT_DISABLE_WORLD_GRAVITY;
    // A body that cannot turn has no angular velocity, so the gyroscopic term Bullet works out is always zero.
    if (s.AllRotationFrozen())
        bodyFlags &= ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    else
        bodyFlags |= BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    body.setFlags(bodyFlags);
    body.setGravity(s.useGravity ? ToBullet(settings.gravity) : btVector3(0, 0, 0));
    b.applied = s;
    // Read by separation and the crowd's passes without going through the entry; the member's grid is set once the
    // body is in the world.
    m.inverseMass = 1.0f / std::max(s.mass, 1e-6f);
    m.fixedX = s.freeze[0];
    m.fixedY = s.freeze[1];
    m.fixedZ = s.freeze[2];
    m.turns = !s.AllRotationFrozen();
    m.gravityForce = body.getGravity() * body.getLinearFactor();
    m.decayStep = 0.0f;
}

} // namespace platform
