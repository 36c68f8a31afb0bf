/*
 * Gives each test a fresh engine with its own Bullet world and logs contacts as text. The log and
 * the step number are function statics that outlive a test, so the constructor resets both. A test
 * builds its objects, wakes them and then steps; the probes' callbacks write the current step
 * number into their entries.
 */
#include "PhysicsFixture.h"

#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/SphereCollider.h"

#include <memory>

namespace physics_test {

using namespace platform;

std::vector<std::string> &Events() {
    static std::vector<std::string> events;
    return events;
}

int &CurrentStep() {
    static int step = 0;
    return step;
}

GAME_REGISTER(ContactProbe) {}

void ContactProbe::OnTriggerContact(Collider &other) {
    Events().push_back(std::to_string(CurrentStep()) + " " + Object().Name() + " trigger " + other.Object().Name());
    // The entry is written first, so it stays in the log whatever the hook does to the two
    // objects.
    if (onTrigger)
        onTrigger(*this, other);
}

void ContactProbe::OnCollisionStay(Collider &other) {
    Events().push_back(std::to_string(CurrentStep()) + " " + Object().Name() + " stay " + other.Object().Name());
}

void ContactProbe::OnPhysicsStep() {
    if (onPhysics)
        onPhysics(*this);
}

PhysicsTest::PhysicsTest() : scene(engine.GetScene()) {
    auto bullet = std::make_unique<BulletPhysicsWorld>();
    // Taken before the move below leaves `bullet` empty; this pointer does not own the world.
    world = bullet.get();
    engine.SetPhysics(std::move(bullet));
    Events().clear();
    CurrentStep() = 0;
}

RigidBody *PhysicsTest::AddBody(SceneObject &object, Carrier carrier) {
    // A static collider has no body at all, so callers get null here.
    if (carrier == Carrier::Static)
        return nullptr;
    auto *body = object.Add<RigidBody>();
    body->useGravity = false;
    body->isKinematic = carrier == Carrier::Kinematic;
    return body;
}

// Does not wake the object, so a caller can still change it before calling Wake.
SceneObject &PhysicsTest::Sphere(const char *name, Carrier carrier, bool trigger, Vec3 position, float radius) {
    SceneObject &object = scene.CreateObject(name);
    object.GetTransform().SetPosition(position);
    AddBody(object, carrier);
    auto *sphere = object.Add<SphereCollider>();
    sphere->isTrigger = trigger;
    sphere->radius = radius;
    object.Add<ContactProbe>();
    return object;
}

void PhysicsTest::Wake(SceneObject &object) {
    std::vector<SceneObject *> roots{&object};
    scene.Wake(roots);
}

void PhysicsTest::SeparateDefaultLayer() {
    PhysicsLayers layers;
    layers.separate.push_back({layers.Find("Default"), 1.2f, 1.0f});
    world->SetLayers(layers);
}

void PhysicsTest::Step() {
    // Raised before the frame runs, so contacts of a test's first step are logged as step 1.
    ++CurrentStep();
    engine.RunFrame(Time::kPhysicsStep);
}

void PhysicsTest::Steps(int count) {
    for (int i = 0; i < count; ++i)
        Step();
}

} // namespace physics_test
