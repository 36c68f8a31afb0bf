/*
 * Checks sphere overlap queries against a fixed scene of balls, a turned box, a capsule, a
 * trigger, a scaled object and a body with two child colliders. SetUp builds and wakes the scene
 * and runs one step; the test then runs a table of queries that mostly sit just inside or just
 * outside a shape's surface.
 */
#include "PhysicsFixture.h"
#include "platform/core/Math.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/SphereCollider.h"

#include <string>
#include <vector>

namespace physics_test {
namespace {

using namespace platform;

class OverlapSphereTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsLayers layers;
        layers.Add("Pickup");
        world->SetLayers(layers);

        Place("Ball", {0, 0, 0}).Add<SphereCollider>();
        SceneObject &crate = Place("Crate", {5, 0, 0});
        // Turned by 45 degrees, the box reaches 5 + 1.414 = 6.414 along x, so the query at 6.35
        // hits. Its unturned corner at (6, 1) is now outside. A box tested without its rotation
        // would fail both cases.
        crate.GetTransform().SetRotation(EulerToQuat({0, 45, 0}));
        crate.Add<BoxCollider>()->size = {2, 2, 2};
        auto *pillar = Place("Pillar", {10, 0, 0}).Add<CapsuleCollider>();
        // The height includes the caps: the top is at 1.5, between the queries at 1.45 and 1.6.
        pillar->height = 3.0f;
        auto *gem = Place("Gem", {0, 0, 5}).Add<SphereCollider>();
        gem->isTrigger = true;
        gem->layer = "Pickup";
        SceneObject &giant = Place("Giant", {-5, 0, 0});
        giant.GetTransform().SetLocalScale(Vec3(2.0f));
        // Scale 2 lifts the centre to y 2 and doubles the radius to 1, so the top is at 3 and the
        // query at 2.9 hits. Scaling only one of the two would miss it.
        giant.Add<SphereCollider>()->center = {0, 1, 0};
        SceneObject &ship = Place("Ship", {0, 5, 0});
        AddBody(ship, Carrier::Dynamic);
        // Wing and tail are not in `placed`; waking the ship has to bring them along.
        SceneObject &wing = scene.CreateObject("Wing", &ship);
        wing.GetTransform().SetLocalPosition({1, 0, 0});
        wing.Add<SphereCollider>()->radius = 0.25f;
        SceneObject &tail = scene.CreateObject("Tail", &ship);
        tail.GetTransform().SetLocalPosition({-1, 0, 0});
        tail.Add<SphereCollider>()->radius = 0.25f;
        // Woken in the order they were placed, which the expected lists rely on.
        for (SceneObject *object : placed)
            Wake(*object);
        Step();
    }

    SceneObject &Place(const char *name, Vec3 position) {
        SceneObject &object = scene.CreateObject(name);
        object.GetTransform().SetPosition(position);
        placed.push_back(&object);
        return object;
    }

    std::vector<SceneObject *> placed;
};

TEST_F(OverlapSphereTest, FindsExactlyTheOverlappingColliders) {
    const std::uint32_t all = PhysicsLayers::kAllLayers;
    const std::uint32_t defaultOnly = world->Layers().Mask("Default");
    struct Case {
        const char *name;
        Vec3 center;
        float radius;
        std::uint32_t mask;
        bool triggers;
        std::vector<std::string> expected;
    };
    // In the last case the centres of ball, crate and gem are all about 3.54 from the query's
    // centre, so distance cannot explain their order.
    const Case cases[] = {
        {"sphere just within reach", {0.95f, 0, 0}, 0.5f, all, true, {"Ball"}},
        {"sphere just out of reach", {1.05f, 0, 0}, 0.5f, all, true, {}},
        {"box corner turned towards the query", {6.35f, 0, 0}, 0.01f, all, true, {"Crate"}},
        {"box face beside a turned corner", {6.0f, 0, 1.0f}, 0.01f, all, true, {}},
        {"capsule cap within its height", {10, 1.45f, 0}, 0.01f, all, true, {"Pillar"}},
        {"capsule above its cap", {10, 1.6f, 0}, 0.01f, all, true, {}},
        {"capsule side beyond its radius", {10, 0, 0.6f}, 0.05f, all, true, {}},
        {"trigger found", {0, 0, 5.5f}, 0.1f, all, true, {"Gem"}},
        {"trigger left out on request", {0, 0, 5.5f}, 0.1f, all, false, {}},
        {"trigger outside the layer mask", {0, 0, 5.5f}, 0.1f, defaultOnly, true, {}},
        {"scale grows radius and centre", {-5, 2.9f, 0}, 0.01f, all, true, {"Giant"}},
        {"colliders of a body, each on its own object", {0, 5, 0}, 1.0f, all, true, {"Wing", "Tail"}},
        {"one child of a body", {1.2f, 5, 0}, 0.1f, all, true, {"Wing"}},
        {"a large sphere finds several, in the order they started acting",
         {2.5f, 0, 2.5f},
         3.6f,
         all,
         true,
         {"Ball", "Crate", "Gem"}},
    };
    // Shared by all cases without clearing: a query must replace what the one before left, as the
    // second case expects nothing right after the ball was found.
    std::vector<Collider *> found;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world->OverlapSphere(c.center, c.radius, c.mask, found, c.triggers);
        std::vector<std::string> names;
        for (Collider *collider : found)
            names.push_back(collider->Object().Name());
        // Comparing whole lists also catches a wrong order or a collider reported twice.
        EXPECT_EQ(names, c.expected);
    }
}

} // namespace
} // namespace physics_test
