/*
 * Checks how a rigid body turns forces, velocities, position moves and field changes into motion,
 * one physics step at a time. The tests build objects in the fixture's scene, hand them over with
 * Wake, then advance with Step or Steps. Results are read back from the body, the transform or an
 * overlap query and compared with values worked out from the step length. Where a test loops over
 * cases, the scene is cleared before each one, so pointers from an earlier case must not be used
 * again.
 */
#include "PhysicsFixture.h"
#include "platform/core/Math.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"

#include <string>
#include <vector>

namespace physics_test {
namespace {

using namespace platform;

constexpr float kStep = Time::kPhysicsStep;

std::string Show(Vec3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// The tolerance bounds the length of the difference, not each axis by itself. A NaN in any
// component makes that length NaN, which fails the comparison.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_LE(glm::length(actual - expected), tolerance) << "got " << Show(actual) << ", want " << Show(expected);
}

TEST_F(PhysicsTest, ForceChangesVelocityByForceTimesStepOverMassInTheNextStep) {
    struct Case {
        const char *name;
        float mass;
        Vec3 force;
        bool freezeX;
        bool kinematic;
        Vec3 expectedChange;
    };
    const Case cases[] = {
        {"unit mass", 1.0f, {50, 0, 0}, false, false, {1.0f, 0, 0}},
        {"heavier body, every axis", 2.5f, {10, -20, 40}, false, false, {0.08f, -0.16f, 0.32f}},
        {"a frozen axis keeps its velocity", 1.0f, {50, 50, 0}, true, false, {0, 1.0f, 0}},
        {"a kinematic body ignores forces", 1.0f, {50, 0, 0}, false, true, {0, 0, 0}},
    };
    // A crowd's bodies, kept apart by separation rather than contacts, take forces alike.
    for (const bool separated : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (separated ? ", on a separated layer" : ""));
            scene.Clear(false);
            if (separated)
                SeparateDefaultLayer();
            SceneObject &object = Sphere("A", Carrier::Dynamic, false, {0, 0, 0});
            auto *body = object.Get<RigidBody>();
            body->mass = c.mass;
            body->freezePositionX = c.freezeX;
            body->isKinematic = c.kinematic;
            Wake(object);
            Step();
            const Vec3 start(0.5f, -0.25f, 2.0f);
            // Starting from a velocity that is not zero shows that the force adds to what is there
            // instead of replacing it. The kinematic body starts at zero and must stay there.
            body->SetVelocity(c.kinematic ? Vec3(0.0f) : start);
            const Vec3 before = body->Velocity();
            body->AddForce(c.force);
            Step();
            ExpectNear(body->Velocity() - before, c.expectedChange, 1e-6f);
            // The force was for one step only.
            const Vec3 after = body->Velocity();
            Step();
            ExpectNear(body->Velocity(), after, 1e-6f);
        }
    }
}

TEST_F(PhysicsTest, MoveToPositionReachesTheTargetInOneStepAndKeepsTheVelocity) {
    SceneObject &player = Sphere("Player", Carrier::Dynamic, false, {0, 0, 0});
    auto *body = player.Get<RigidBody>();
    body->useGravity = true;
    SceneObject &enemy = Sphere("Enemy", Carrier::Dynamic, false, {1.2f, 0, 0});
    Wake(player);
    Wake(enemy);
    const Vec3 velocity(0.0f, 0.0f, 0.0f);
    const Vec3 target(0.6f, 0.0f, 0.0f);
    bool move = true;
    // The callback runs inside Step and before the body is moved, since the move asked for here is
    // done when that same Step returns. It captures move by reference, so clearing the flag later
    // stops the moves.
    player.Get<ContactProbe>()->onPhysics = [&](ContactProbe &) {
        if (move)
            body->MoveToPosition(target);
    };
    Step();
    ExpectNear(player.GetTransform().Position(), target);
    // Gravity is on, yet the step of a move must leave no fall speed behind. The target lies 0.6
    // from the enemy's centre, close enough to overlap it and push it along +x.
    ExpectNear(body->Velocity(), velocity, 1e-6f);
    EXPECT_GT(enemy.Get<RigidBody>()->Velocity().x, 0.0f) << "the move pushes what is in the way";

    // Without a move the body carries on as a dynamic one: gravity acts again.
    move = false;
    Step();
    // One step of gravity from rest gives -9.81 * 0.02 = -0.1962, and that speed times 0.02 gives
    // a height of -0.003924, so nothing was stored up during the move.
    EXPECT_NEAR(body->Velocity().y, -9.81f * kStep, 1e-5f);
    EXPECT_NEAR(player.GetTransform().Position().y, -9.81f * kStep * kStep, 1e-5f);
}

TEST_F(PhysicsTest, MoveToPositionKeepsAnExistingVelocity) {
    SceneObject &player = Sphere("Player", Carrier::Dynamic, false, {0, 0, 0});
    auto *body = player.Get<RigidBody>();
    Wake(player);
    body->SetVelocity({0, 0, 3});
    // Plain integration would carry the body to z = 3 * 0.02 * 2 = 0.12. The expected z of 0 shows
    // that a move decides the whole position for its step, while the velocity is left alone.
    player.Get<ContactProbe>()->onPhysics = [&](ContactProbe &) { body->MoveToPosition({2, 0, 0}); };
    Steps(2);
    ExpectNear(player.GetTransform().Position(), {2, 0, 0});
    ExpectNear(body->Velocity(), {0, 0, 3}, 1e-6f);
}

// Enemies set their position every frame while a pushback velocity from AddForce carries them: the set position
// teleports, and the velocity keeps integrating from there.
TEST_F(PhysicsTest, SettingTheTransformTeleportsAndKeepsTheVelocity) {
    SceneObject &enemy = Sphere("Enemy", Carrier::Dynamic, false, {0, 0, 0});
    auto *body = enemy.Get<RigidBody>();
    body->mass = 2.0f;
    Wake(enemy);
    Step();

    body->AddForce({100, 0, 0});
    enemy.GetTransform().SetPosition({10, 0, 0});
    Step();
    // 100 * 0.02 / 2 = 1.0, which adds 0.02 to x within the same step and gives 10.02. The
    // position is set after AddForce and must not drop the waiting force.
    const float pushback = 100.0f * kStep / 2.0f;
    ExpectNear(body->Velocity(), {pushback, 0, 0}, 1e-6f);
    ExpectNear(enemy.GetTransform().Position(), {10.0f + pushback * kStep, 0, 0});

    enemy.GetTransform().SetPosition({20, 0, 5});
    Step();
    ExpectNear(body->Velocity(), {pushback, 0, 0}, 1e-6f);
    ExpectNear(enemy.GetTransform().Position(), {20.0f + pushback * kStep, 0, 5});
    ExpectNear(body->Position(), enemy.GetTransform().Position());
}

TEST_F(PhysicsTest, FrozenAxesDoNotMove) {
    struct Case {
        const char *name;
        bool freezePosition[3];
        bool freezeRotation[3];
        Vec3 velocity;
        Vec3 spin;
        Vec3 expectedPosition;
        bool rotates;
    };
    // Ten steps with gravity on: unfrozen y falls 0.5 * g * t^2 (semi-implicit: 0.0055 * g * 10 steps).
    const float fallen = -9.81f * kStep * kStep * 55.0f;
    const Case cases[] = {
        {"nothing frozen",
         {false, false, false},
         {false, false, false},
         {1, 0, 0},
         {0, 0, 0},
         {0.2f, fallen, 0},
         false},
        {"y position frozen against gravity",
         {false, true, false},
         {false, false, false},
         {1, 2, 0},
         {0, 0, 0},
         {0.2f, 0, 0},
         false},
        {"x and z frozen", {true, false, true}, {false, false, false}, {1, 0, 1}, {0, 0, 0}, {0, fallen, 0}, false},
        {"all rotation frozen", {false, true, false}, {true, true, true}, {0, 0, 0}, {3, 3, 3}, {0, 0, 0}, false},
        {"y rotation frozen, spun about y",
         {false, true, false},
         {false, true, false},
         {0, 0, 0},
         {0, 5, 0},
         {0, 0, 0},
         false},
        {"y rotation frozen, spun about x",
         {false, true, false},
         {false, true, false},
         {0, 0, 0},
         {5, 0, 0},
         {0, 0, 0},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scene.Clear(false);
        SceneObject &object = Sphere("A", Carrier::Dynamic, false, {0, 0, 0});
        auto *body = object.Get<RigidBody>();
        body->useGravity = true;
        body->angularDrag = 0.0f;
        body->freezePositionX = c.freezePosition[0];
        body->freezePositionY = c.freezePosition[1];
        body->freezePositionZ = c.freezePosition[2];
        body->freezeRotationX = c.freezeRotation[0];
        body->freezeRotationY = c.freezeRotation[1];
        body->freezeRotationZ = c.freezeRotation[2];
        Wake(object);
        body->SetVelocity(c.velocity);
        body->SetAngularVelocity(c.spin);
        Steps(10);
        ExpectNear(object.GetTransform().Position(), c.expectedPosition, 1e-4f);
        EXPECT_EQ(Angle(object.GetTransform().Rotation(), Quat(1, 0, 0, 0)) > 1.0f, c.rotates);
    }
}

TEST_F(PhysicsTest, FieldsChangedAtRunTimeApplyBeforeTheNextStep) {
    SceneObject &object = Sphere("A", Carrier::Dynamic, false, {0, 0, 0});
    auto *body = object.Get<RigidBody>();
    Wake(object);
    body->SetVelocity({1, 0, 0});
    Step();
    body->useGravity = true;
    Step();
    EXPECT_NEAR(body->Velocity().y, -9.81f * kStep, 1e-5f);

    body->isKinematic = true;
    const Vec3 held = object.GetTransform().Position();
    Steps(3);
    ExpectNear(object.GetTransform().Position(), held);

    body->isKinematic = false;
    body->freezePositionY = true;
    // Gravity is still on, so y stays put through the freeze alone. Setting the velocity again
    // makes the expected 2 * 0.02 = 0.04 along x independent of what the kinematic steps left
    // behind.
    body->SetVelocity({1, 0, 0});
    Steps(2);
    ExpectNear(object.GetTransform().Position(), held + Vec3(2.0f * kStep, 0, 0));
}

// The collider may start acting before its body (component order) or get a body later: either way it moves with it.
TEST_F(PhysicsTest, ColliderJoinsTheBodyOfItsObjectWhicheverStartsFirst) {
    struct Case {
        const char *name;
        bool bodyAddedLater;
    };
    const Case cases[] = {{"collider listed before the body", false}, {"body added to a live static object", true}};
    std::vector<Collider *> found;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scene.Clear(false);
        SceneObject &object = scene.CreateObject("A");
        object.Add<SphereCollider>();
        if (!c.bodyAddedLater)
            AddBody(object, Carrier::Dynamic);
        Wake(object);
        if (c.bodyAddedLater) {
            Step();
            EXPECT_EQ(object.Get<Collider>()->AttachedBody(), nullptr);
            AddBody(object, Carrier::Dynamic);
        }
        // 50 * 0.02 = 1, so one step carries the sphere from the origin to z = 1, where the first
        // query looks for it.
        object.Get<RigidBody>()->SetVelocity({0, 0, 50});
        Step();
        EXPECT_EQ(object.Get<Collider>()->AttachedBody(), object.Get<RigidBody>());
        world->OverlapSphere({0, 0, 1}, 0.1f, PhysicsLayers::kAllLayers, found);
        EXPECT_EQ(found, std::vector<Collider *>{object.Get<Collider>()});
        // The same vector is passed again, so the query has to replace its contents; otherwise the
        // collider found above would still be in it.
        world->OverlapSphere({0, 0, 0}, 0.1f, PhysicsLayers::kAllLayers, found);
        EXPECT_TRUE(found.empty()) << "nothing stays behind at the start";
    }
}

// A body removed while its collider stays: the collider becomes static where the object is.
TEST_F(PhysicsTest, RemovingTheBodyLeavesAStaticCollider) {
    SceneObject &object = Sphere("A", Carrier::Dynamic, false, {0, 0, 0});
    Wake(object);
    object.Get<RigidBody>()->SetVelocity({0, 0, 50});
    Step();
    scene.Remove(*object.Get<RigidBody>());
    Step();
    // Read after the step that follows the removal, so a last move in that frame does not count. A
    // velocity that still acted would add 1 unit per step.
    const Vec3 at = object.GetTransform().Position();
    Steps(2);
    ExpectNear(object.GetTransform().Position(), at);
    std::vector<Collider *> found;
    world->OverlapSphere(at, 0.1f, PhysicsLayers::kAllLayers, found);
    EXPECT_EQ(found, std::vector<Collider *>{object.Get<Collider>()});
    EXPECT_EQ(object.Get<Collider>()->AttachedBody(), nullptr);
}

} // namespace
} // namespace physics_test
