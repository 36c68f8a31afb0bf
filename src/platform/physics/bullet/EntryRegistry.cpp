/*
 * Keeps the tables of colliders and bodies, whose freed entries are reused by index. Adding a
 * component fills an entry and marks it; the shape and world work is left to whoever drains the
 * pending lists. Removal acts at once: Bullet's objects leave the world before the shapes they
 * point at are freed, and whatever is affected is marked again. A body's members are all its
 * attached colliders, its parts only those that are not triggers.
 */
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/physics/bullet/WorldState.h"

#include <algorithm>

namespace platform {

using namespace bullet;

namespace {

// A free entry of the table, reused before the table grows.
template <typename Entry> int TakeSlot(std::vector<Entry> &table, std::vector<int> &freeList) {
    if (!freeList.empty()) {
        // The last freed index goes out first, and its entry comes back as removal left it, not
        // freshly constructed.
        const int index = freeList.back();
        freeList.pop_back();
        return index;
    }
    table.emplace_back();
    // The free list never holds more than the table: room for all of it now, while the table grows anyway, so that
    // a removal never allocates.
    if (freeList.capacity() < table.capacity())
        freeList.reserve(table.capacity());
    return static_cast<int>(table.size()) - 1;
}

} // namespace

void BulletPhysicsWorld::Impl::AddCollider(Collider &collider) {
    const int index = TakeSlot(colliders, freeColliders);
    // Taken only after TakeSlot, since growing the table may move its entries.
    ColliderEntry &c = colliders[index];
    c.collider = &collider;
    // A new serial for each stay tells a reused index from its former holder; a removed entry has
    // 0.
    c.serial = ++nextSerial;
    // The hot table runs parallel to the colliders, under the same index.
    hot.resize(colliders.size());
    hot[index] = HotCollider{c.serial, 0, false, &collider, &collider.Object(), 0, 0, false, false};
    collider._world = &self;
    collider._entry = index;
    MarkCollider(index);
}

void BulletPhysicsWorld::Impl::RemoveCollider(Collider &collider) {
    const int index = collider._entry;
    collider._world = nullptr;
    collider._entry = -1;
    if (index < 0)
        return;
    // Must come before the shape is released below: the Bullet object or compound still points at
    // it.
    Detach(index);
    ColliderEntry &c = colliders[index];
    c.collider = nullptr;
    c.serial = 0;
    // The index may still stand in pendingColliders; only the flag is cleared here.
    c.pending = false;
    hot[index] = HotCollider{};
    c.shape.reset();
    c.dims = {};
    freeColliders.push_back(index);
}

void BulletPhysicsWorld::Impl::AddBody(RigidBody &rigidBody) {
    const int index = TakeSlot(bodies, freeBodies);
    BodyEntry &b = bodies[index];
    b.rigidBody = &rigidBody;
    // The empty shape holds the place until the marked body is built; nothing enters the world
    // here.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &emptyShape);
    b.body = bodySlab.Make(static_cast<std::size_t>(index), info);
    b.applied = BodySettings{};
    b.kind = kGhost;
    rigidBody._world = &self;
    rigidBody._entry = index;
    rigidBody._body = b.body.get();
    rigidBody._movePending = false;
    MarkBody(index);
    // Colliders below it that are already acting now belong to it (or to a body between them).
    MarkCollidersBelow(rigidBody.Object());
}

void BulletPhysicsWorld::Impl::RemoveBody(RigidBody &rigidBody) {
    const int index = rigidBody._entry;
    rigidBody._world = nullptr;
    // Cleared before the members are marked, so that OwnerOf passes over this body.
    rigidBody._entry = -1;
    rigidBody._body = nullptr;
    if (index < 0)
        return;
    BodyEntry &b = bodies[index];
    LeaveWorld(index);
    // Its colliders fall to the next body up, or become static.
    while (!b.members.empty()) {
        const int member = b.members.back();
        // Detach erases the member from the list, which is what ends this loop.
        Detach(member);
        MarkCollider(member);
    }
    b.parts.clear();
    b.body.reset();
    b.compound.reset();
    b.rigidBody = nullptr;
    // Detaching a solid member has marked this body again, so the flag is cleared after the loop.
    b.pending = false;
    b.moving = false;
    freeBodies.push_back(index);
}

void BulletPhysicsWorld::Impl::MarkCollider(int index) {
    if (colliders[index].pending)
        return;
    colliders[index].pending = true;
    pendingColliders.push_back(index);
}

void BulletPhysicsWorld::Impl::MarkBody(int index) {
    if (bodies[index].pending)
        return;
    bodies[index].pending = true;
    pendingBodies.push_back(index);
}

void BulletPhysicsWorld::Impl::MarkCollidersBelow(const SceneObject &object) {
    for (Component *component : object.Components())
        if (component->Reflected().IsA(ClassOf<Collider>())) {
            auto *collider = static_cast<Collider *>(component);
            if (collider->_world == &self && collider->_entry >= 0)
                MarkCollider(collider->_entry);
        }
    // The walk also goes through nested bodies; their colliders are marked too, and OwnerOf still
    // finds the nearest body for them.
    for (std::size_t i = 0; i < object.ChildCount(); ++i)
        if (const SceneObject *child = object.Child(i))
            MarkCollidersBelow(*child);
}

// Takes a collider out of the Bullet world: its own object goes, or its body loses it (and leaves the world until
// it is rebuilt, since its shape points at the collider's).
void BulletPhysicsWorld::Impl::Detach(int index) {
    ColliderEntry &c = colliders[index];
    if (c.object) {
        world->removeCollisionObject(c.object.get());
        c.object.reset();
        // The last index fills the gap: with {4, 7, 9}, removing 4 gives {9, 7} and collider 9
        // gets slot 0. If the collider is itself the last, it is just popped, so its slot is reset
        // only afterwards.
        const int last = ownObjects.back();
        ownObjects[c.ownSlot] = last;
        colliders[last].ownSlot = c.ownSlot;
        ownObjects.pop_back();
        c.ownSlot = -1;
    }
    if (c.body < 0)
        return;
    BodyEntry &b = bodies[c.body];
    b.members.erase(std::find(b.members.begin(), b.members.end(), index));
    // A trigger is no part of the body's shape, so the body can stay in the world.
    if (!c.trigger) {
        b.parts.erase(std::find(b.parts.begin(), b.parts.end(), index));
        LeaveWorld(c.body);
        // The body must let go of the compound before it is freed.
        b.body->setCollisionShape(&emptyShape);
        b.compound.reset();
        MarkBody(c.body);
    }
    c.body = -1;
    c.part = -1;
}

void BulletPhysicsWorld::Impl::LeaveWorld(int index) {
    BodyEntry &b = bodies[index];
    if (b.inWorld)
        world->removeRigidBody(b.body.get());
    b.inWorld = false;
    if (static_cast<std::size_t>(index) < crowd.size()) {
        // Out of the crowd, the body is where its state is.
        crowd[index].Hold();
        crowd[index] = CrowdMember{};
    }
}

// Searches from the collider's own object upwards and takes the first active body registered in
// this world; -1 means none, so the collider is static.
int BulletPhysicsWorld::Impl::OwnerOf(const Collider &collider) const {
    for (const SceneObject *object = &collider.Object(); object; object = object->Parent())
        for (Component *component : object->Components())
            if (component->Reflected().IsA(ClassOf<RigidBody>())) {
                const auto *rb = static_cast<const RigidBody *>(component);
                if (rb->IsActive() && rb->_world == &self && rb->_entry >= 0)
                    return rb->_entry;
            }
    return -1;
}

int BulletPhysicsWorld::Impl::LayerIndex(const Collider &collider) {
    const int layer = layers.Find(collider.layer);
    if (layer >= 0)
        return layer;
    if (std::find(reportedLayers.begin(), reportedLayers.end(), collider.layer) == reportedLayers.end()) {
        reportedLayers.push_back(collider.layer);
        Log::Error("physics", collider.Object().Name() + ": unknown collision layer \"" + collider.layer +
                                  "\"; it collides as \"Default\" (add it to physics.json)");
    }
    // Never negative: without a "Default" layer, -1 becomes 0.
    return std::max(layers.Find("Default"), 0);
}

} // namespace platform
