/*
 * Runs a physics step in a fixed order: changes and code moves go into Bullet, it simulates,
 * separation pushes bodies, and then poses are written back and contacts collected.
 */
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/physics/bullet/WorldState.h"

namespace platform {

void BulletPhysicsWorld::Impl::Adopt() {
    adopted = true;
    Engine *engine = self.Owner();
    if (!engine || &engine->Physics() != &self)
        return;
    // Components that started acting before this world was the engine's join it now.
    Scene &scene = engine->GetScene();
    scene.ForEach<RigidBody>([&](RigidBody &rb) {
        if (!rb._world)
            AddBody(rb);
    });
    scene.ForEach<Collider>([&](Collider &c) {
        if (!c._world)
            AddCollider(c);
    });
}

void BulletPhysicsWorld::Impl::Step(float seconds) {
    if (!adopted)
        Adopt();
    Flush();
    SyncBodiesBeforeStep();
    SyncOwnObjectsBeforeStep();
    // With zero substeps Bullet advances once by the whole of `seconds`, carrying no leftover time
    // over.
    world->stepSimulation(seconds, 0, seconds);
    Separate();
    SyncBodiesAfterStep(seconds);
    CollectContacts();
}

} // namespace platform
