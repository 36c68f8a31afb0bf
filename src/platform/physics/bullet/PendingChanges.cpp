/*
 * Applies queued collider and body changes in one go. Flush resolves each pending collider: a
 * solid on a body joins that body's parts and the body is marked, while a trigger or a collider
 * without a body gets a Bullet object of its own. The bodies still pending are rebuilt afterwards,
 * once their part lists are up to date.
 */
#include "platform/core/Log.h"
#include "platform/core/SpareBuffers.h"
#include "platform/physics/bullet/ObjectTags.h"
#include "platform/physics/bullet/Poses.h"
#include "platform/physics/bullet/WorldState.h"

namespace platform {

using namespace bullet;

// Brings colliders and bodies that started or stopped acting, or changed shape, into the Bullet world.
void BulletPhysicsWorld::Impl::Flush() {
    for (std::size_t i = 0; i < pendingColliders.size(); ++i) {
        const int index = pendingColliders[i];
        // Resolve clears the flag, so an index listed twice is worked on once.
        if (colliders[index].collider && colliders[index].pending)
            Resolve(index);
    }
    pendingColliders.clear();
    for (std::size_t i = 0; i < pendingBodies.size(); ++i) {
        const int index = pendingBodies[i];
        if (bodies[index].rigidBody && bodies[index].pending)
            Rebuild(index);
    }
    pendingBodies.clear();
}

void BulletPhysicsWorld::Impl::Resolve(int index) {
    colliders[index].pending = false;
    // Must come before the trigger flag, layer and shape are overwritten, so that detaching still
    // sees the entry as it was attached.
    Detach(index);
    ColliderEntry &c = colliders[index];
    const Collider &collider = *c.collider;
    c.trigger = collider.isTrigger;
    c.layer = LayerIndex(collider);
    // On failure the entry stays detached and no longer pending, so later flushes pass over it
    // until it is queued again.
    if (!BuildShape(c)) {
        Log::Error("physics", collider.Object().Name() + ": a plain Collider has no shape and is left out");
        return;
    }
    const int owner = OwnerOf(collider);
    if (owner < 0) {
        CreateOwnObject(index, -1);
        return;
    }
    c.body = owner;
    BodyEntry &b = bodies[owner];
    // A body entry made as the crowd reaches a size it never had grows its lists from the spares.
    SpareBuffers<int>::Reserve(b.members, b.members.size() + 1);
    b.members.push_back(index);
    // A body's trigger stays out of `parts`, so the body itself needs no rebuild here.
    if (c.trigger) {
        CreateOwnObject(index, owner);
        return;
    }
    SpareBuffers<int>::Reserve(b.parts, b.parts.size() + 1);
    b.parts.push_back(index);
    LeaveWorld(owner);
    MarkBody(owner);
}

void BulletPhysicsWorld::Impl::CreateOwnObject(int index, int body) {
    ColliderEntry &c = colliders[index];
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(c.shape.get());
    if (c.trigger)
        object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    c.local = Translation(c.center);
    object->setWorldTransform(ObjectPose(c.collider->Object()) * c.local);
    object->setUserIndex(index);
    object->setUserIndex2(Encode(c.layer, c.trigger ? kTrigger : kStaticSolid, false));
    // No body (-1) gives tag 0, body 4 gives tag 5. The tags are set before the object joins the
    // world, because the pair filter can read them as soon as it has a proxy.
    object->setUserIndex3(body + 1);
    // Static objects moved by their transform must keep colliding: nothing in this world sleeps.
    object->forceActivationState(DISABLE_DEACTIVATION);
    world->addCollisionObject(object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    c.stamp = c.collider->GetTransform().ChangeStamp();
    // The world keeps a bare pointer, so the object must leave the world before the entry frees
    // it.
    c.object = std::move(object);
    c.ownSlot = static_cast<int>(ownObjects.size());
    ownObjects.push_back(index);
}

} // namespace platform
