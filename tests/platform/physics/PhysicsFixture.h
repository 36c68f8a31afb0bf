#pragma once
// A small physics scene built in code: an engine with a Bullet world, helpers that make bodies and colliders, and a
// probe behaviour that records every contact callback, in delivery order, into one list.

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/physics/BulletPhysicsWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace physics_test {

// Entries read "<step> <receiver> trigger|stay <other>".
std::vector<std::string> &Events();
int &CurrentStep();

class ContactProbe : public platform::Behaviour {
    GAME_CLASS(ContactProbe, platform::Behaviour)
public:
    std::function<void(ContactProbe &, platform::Collider &)> onTrigger;
    std::function<void(ContactProbe &)> onPhysics;

    void OnTriggerContact(platform::Collider &other) override;
    void OnCollisionStay(platform::Collider &other) override;
    void OnPhysicsStep() override;
};

enum class Carrier { Static, Kinematic, Dynamic };

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest();

    // An object with a sphere collider and a probe; bodies have no gravity unless asked.
    platform::SceneObject &Sphere(const char *name, Carrier carrier, bool trigger, platform::Vec3 position,
                                  float radius = 0.5f);
    platform::RigidBody *AddBody(platform::SceneObject &object, Carrier carrier);
    void Wake(platform::SceneObject &object);
    // Keeps the dynamic bodies of the Default layer apart by separation (a crowd layer) instead of contacts.
    void SeparateDefaultLayer();
    // One frame of exactly one physics step.
    void Step();
    void Steps(int count);

    platform::Engine engine;
    platform::Scene &scene;
    platform::BulletPhysicsWorld *world;
};

} // namespace physics_test
