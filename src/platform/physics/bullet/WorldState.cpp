/*
 * Sets up the Bullet world from its parts and, at the end, empties it and cuts the components'
 * links to it. The world gets raw pointers to the dispatcher, broadphase, solver and
 * configuration, which the Impl keeps owning. The destructor therefore takes out bodies and
 * free-standing collision objects while all of those still exist, and only then clears the tables
 * that own them.
 */
#include "platform/physics/bullet/WorldState.h"

#include "platform/physics/bullet/BulletConversions.h"
#include "platform/physics/bullet/DynamicsWorld.h"
#include "platform/physics/bullet/ObjectTags.h"

namespace platform {

using namespace bullet;

BulletPhysicsWorld::Impl::Impl(BulletPhysicsWorld &owner, PhysicsSettings worldSettings)
    : self(owner), settings(worldSettings) {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = settings.contactPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = settings.contactPoolSize;
    configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<CrowdBroadphase>(kSeparatedFlag, crowdPairing);
    solver = std::make_unique<GrowingSolver>();
    world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get(),
                                            kSeparatedFlag, crowd);
    world->setGravity(ToBullet(settings.gravity));
    filter.SetLayers(layers);
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
}

BulletPhysicsWorld::Impl::~Impl() {
    // Bullet's world destructor walks the objects still in it, so they leave before anything is freed.
    for (BodyEntry &b : bodies) {
        if (b.inWorld)
            world->removeRigidBody(b.body.get());
        // A component may outlive this world, so its links are cleared. A null `_world` is also
        // what Adopt reads as not yet joined.
        if (b.rigidBody) {
            b.rigidBody->_world = nullptr;
            b.rigidBody->_entry = -1;
            b.rigidBody->_body = nullptr;
        }
    }
    for (ColliderEntry &c : colliders) {
        // Just the colliders with a collision object of their own are in the world by themselves.
        if (c.object)
            world->removeCollisionObject(c.object.get());
        if (c.collider) {
            c.collider->_world = nullptr;
            c.collider->_entry = -1;
        }
    }
    bodies.clear();
    colliders.clear();
}

} // namespace platform
