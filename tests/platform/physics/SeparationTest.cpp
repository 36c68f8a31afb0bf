// A layer kept apart by separation (the crowd): its dynamic bodies are pushed apart on a grid after each step instead
// of meeting through Bullet's contacts, while they still meet everything else through Bullet.

#include "PhysicsFixture.h"
#include "platform/core/Math.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/SphereCollider.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace physics_test {
namespace {

using namespace platform;

// The crowd as the game's content has it: enemies kept apart on a grid, the player meeting them through contacts.
constexpr char kLayers[] = R"({"layers": ["Default", "Player", "Enemy"],
    "separate": [{"layer": "Enemy", "cellSize": 1.2}]})";

// As the game's enemies have it: a push fades within a second.
constexpr float kDrag = 6.0f;

struct Shape {
    bool sphere = false;
    float radius = 0.5f;
    float mass = 1.0f;
    bool freezeX = false;
};

class SeparationTest : public PhysicsTest {
protected:
    SeparationTest() { UseCrowdLayers(); }

    void UseCrowdLayers() {
        Result<PhysicsLayers> layers = ParsePhysicsLayers(kLayers);
        ASSERT_TRUE(layers) << layers.Fault().message;
        world->SetLayers(*layers);
    }

    // An upright body that cannot turn or leave the ground plane: a capsule two units tall standing on its position,
    // or a ball at the capsule's middle.
    SceneObject &Upright(const char *name, Vec3 at, Shape shape = {}, const char *layer = "Enemy") {
        SceneObject &object = scene.CreateObject(name);
        object.GetTransform().SetPosition(at);
        auto *body = object.Add<RigidBody>();
        body->useGravity = false;
        body->linearDrag = kDrag;
        body->mass = shape.mass;
        body->freezePositionX = shape.freezeX;
        body->freezePositionY = true;
        body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
        if (shape.sphere) {
            auto *sphere = object.Add<SphereCollider>();
            sphere->radius = shape.radius;
            sphere->center = {0, 1, 0};
            sphere->layer = layer;
        } else {
            auto *capsule = object.Add<CapsuleCollider>();
            capsule->radius = shape.radius;
            capsule->height = 2.0f;
            capsule->center = {0, 1, 0};
            capsule->layer = layer;
        }
        object.Add<ContactProbe>();
        Wake(object);
        return object;
    }

    static float Gap(const SceneObject &a, const SceneObject &b) {
        const Vec3 d = b.GetTransform().Position() - a.GetTransform().Position();
        return std::sqrt(d.x * d.x + d.z * d.z);
    }
};

TEST_F(SeparationTest, TwoOverlappingBodiesEndApartByTheirRadiiInOneStep) {
    struct Case {
        const char *name;
        Shape first;
        Shape second;
        Vec3 secondAt;
        float expectedGap;
        // How far the first moves back along -x (the second moves the rest of the way).
        float firstMoves;
    };
    const Case cases[] = {
        {"alike: each takes half", {}, {}, {0.6f, 0, 0}, 1.0f, 0.2f},
        {"the heavier moves less", {}, {false, 0.5f, 3.0f}, {0.6f, 0, 0}, 1.0f, 0.3f},
        {"different radii", {false, 0.3f}, {false, 0.6f}, {0.5f, 0, 0}, 0.9f, 0.2f},
        {"a ball and a capsule", {true, 0.4f}, {}, {0.5f, 0, 0}, 0.9f, 0.2f},
        {"a body frozen on the axis leaves the whole push to the other",
         {false, 0.5f, 1.0f, true},
         {},
         {0.6f, 0, 0},
         1.0f,
         0.0f},
        {"a body larger than a cell", {false, 1.5f}, {}, {1.0f, 0, 0}, 2.0f, 0.5f},
        {"one above the other's top is left alone", {}, {}, {0.2f, 2.5f, 0}, 0.2f, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scene.Clear(false);
        SceneObject &a = Upright("A", {0, 0, 0}, c.first);
        SceneObject &b = Upright("B", c.secondAt, c.second);
        Step();
        EXPECT_NEAR(Gap(a, b), c.expectedGap, 1e-4f);
        EXPECT_NEAR(-a.GetTransform().Position().x, c.firstMoves, 1e-4f);
        EXPECT_NEAR(a.GetTransform().Position().z, 0.0f, 1e-6f) << "the push is along the line between the centres";
        Steps(3);
        EXPECT_NEAR(Gap(a, b), c.expectedGap, 1e-4f) << "apart, they stay where they are";
    }
}

TEST_F(SeparationTest, BodiesOnTheSameSpotArePushedApartToo) {
    SceneObject &a = Upright("A", {2, 0, 3});
    SceneObject &b = Upright("B", {2, 0, 3});
    Step();
    EXPECT_NEAR(Gap(a, b), 1.0f, 1e-4f);
}

// The separated pair is silent; the same bodies meet the player, and each other on a layer that is not separated,
// through Bullet: they report staying and are pushed apart by it.
TEST_F(SeparationTest, OnlyPairsWithinTheSeparatedLayerLeaveBullet) {
    SceneObject &a = Upright("A", {0, 0, 0});
    SceneObject &b = Upright("B", {-0.6f, 0, 0});
    SceneObject &player = Upright("P", {0.8f, 0, 0}, {}, "Player");
    SceneObject &other = Upright("Q", {0, 0, 10}, {}, "Default");
    SceneObject &otherToo = Upright("R", {0.6f, 0, 10}, {}, "Default");
    Step();
    std::vector<std::string> expected{"1 A stay P", "1 P stay A", "1 Q stay R", "1 R stay Q"};
    EXPECT_EQ(Events(), expected);
    EXPECT_NEAR(Gap(a, b), 1.0f, 1e-4f);
    Steps(20);
    EXPECT_GT(Gap(a, player), 0.95f) << "Bullet's contact pushes the enemy and the player apart";
    EXPECT_GT(Gap(other, otherToo), 0.95f);
}

// A crowd dropped at random, overlapping all over, spreads until no two bodies overlap; the same crowd made again
// gives exactly the same positions.
TEST_F(SeparationTest, APackedCrowdSpreadsOutTheSameWayEveryTime) {
    constexpr int kCount = 300;
    // Three quarters of the square's ground is taken by the bodies.
    constexpr float kSide = 16.0f;
    const auto run = [&]() {
        std::vector<SceneObject *> crowd;
        std::uint32_t seed = 12345u;
        const auto next = [&]() {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (int i = 0; i < kCount; ++i) {
            const Shape shape{i % 7 == 0, 0.3f + 0.3f * next(), 1.0f + 2.0f * next()};
            crowd.push_back(&Upright("E", {kSide * next(), 0, kSide * next()}, shape));
            if (i % 5 == 0)
                crowd.back()->Get<RigidBody>()->AddForce({50.0f * next() - 25.0f, 0, 0});
        }
        Steps(240);
        std::vector<float> positions;
        float worstOverlap = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            const Vec3 p = crowd[i]->GetTransform().Position();
            positions.push_back(p.x);
            positions.push_back(p.z);
            for (int j = 0; j < i; ++j) {
                const float reach =
                    crowd[i]->Get<Collider>()->Shape().radius + crowd[j]->Get<Collider>()->Shape().radius;
                worstOverlap = std::max(worstOverlap, reach - Gap(*crowd[i], *crowd[j]));
            }
        }
        EXPECT_LT(worstOverlap, 0.01f);
        return positions;
    };
    const std::vector<float> first = run();
    scene.Clear(false);
    auto fresh = std::make_unique<BulletPhysicsWorld>();
    world = fresh.get();
    engine.SetPhysics(std::move(fresh));
    UseCrowdLayers();
    const std::vector<float> second = run();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

// What happens to a member between steps reaches the next push: a changed mass or freeze, a body that leaves the
// world or the crowd, a body on a move.
TEST_F(SeparationTest, ChangesToAMemberReachTheNextPush) {
    struct Case {
        const char *name;
        std::function<void(SceneObject &)> change;
        // How far A moves back along -x when B, at 0.6, was changed.
        float firstMoves;
    };
    const Case cases[] = {
        {"unchanged", [](SceneObject &) {}, 0.2f},
        {"heavier", [](SceneObject &b) { b.Get<RigidBody>()->mass = 3.0f; }, 0.3f},
        {"frozen on the axis", [](SceneObject &b) { b.Get<RigidBody>()->freezePositionX = true; }, 0.4f},
        {"switched off", [](SceneObject &b) { b.SetOwnActive(false); }, 0.0f},
        {"its collider switched off", [](SceneObject &b) { b.Get<Collider>()->SetEnabled(false); }, 0.0f},
        // Out of the crowd, it meets A through Bullet's contact, which pushes far less in one step.
        {"made kinematic", [](SceneObject &b) { b.Get<RigidBody>()->isKinematic = true; }, 0.08f},
        {"removed",
         [this](SceneObject &b) {
             scene.Remove(b);
             scene.ApplyRemovals();
         },
         0.0f},
        {"on a move, it pushes without being pushed",
         [](SceneObject &b) {
             b.Get<ContactProbe>()->onPhysics = [&b](ContactProbe &) {
                 b.Get<RigidBody>()->MoveToPosition({0.6f, 0, 0});
             };
         },
         0.4f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scene.Clear(false);
        SceneObject &a = Upright("A", {0, 0, 0});
        SceneObject &b = Upright("B", {0.6f, 0, 0});
        // One step far apart makes both members first, so that the change is to a member already in the crowd.
        b.GetTransform().SetPosition({0.6f, 0, 20});
        Step();
        b.GetTransform().SetPosition({0.6f, 0, 0});
        c.change(b);
        Step();
        EXPECT_NEAR(-a.GetTransform().Position().x, c.firstMoves, 1e-4f);
    }
}

// A member that neither moves nor is pushed keeps its transform untouched (its change stamp too); one that is pushed,
// carried by its velocity or put somewhere by code is written back.
TEST_F(SeparationTest, OnlyMembersWhosePoseChangedAreWrittenBack) {
    SceneObject &alone = Upright("Alone", {0, 0, 10});
    SceneObject &a = Upright("A", {0, 0, 0});
    SceneObject &b = Upright("B", {5, 0, 0});
    SceneObject &pushed = Upright("Pushed", {-5, 0, 0});
    SceneObject &placed = Upright("Placed", {5, 0, 10});
    Step();
    const auto stamp = [](const SceneObject &o) { return o.GetTransform().ChangeStamp(); };
    const std::uint64_t aloneStamp = stamp(alone);
    const std::uint64_t pushedStamp = stamp(pushed);
    b.GetTransform().SetPosition({0.6f, 0, 0});
    pushed.Get<RigidBody>()->AddForce({60.0f, 0, 0});
    placed.GetTransform().SetPosition({5.25f, 0, 10.5f});
    Step();
    EXPECT_EQ(stamp(alone), aloneStamp);
    EXPECT_EQ(alone.GetTransform().Position(), Vec3(0, 0, 10));
    EXPECT_NEAR(Gap(a, b), 1.0f, 1e-4f);
    EXPECT_NE(stamp(pushed), pushedStamp);
    EXPECT_GT(pushed.GetTransform().Position().x, -5.0f);
    EXPECT_NEAR(placed.GetTransform().Position().x, 5.25f, 1e-6f);
    EXPECT_NEAR(placed.GetTransform().Position().z, 10.5f, 1e-6f);
}

// The crowd's own passes against a per-body reference of Bullet's formulas for a body that touches nothing (damping,
// then the force, then the motion): members spread too far apart to be pushed, driven by a scripted random force
// each step, with one member taken out and one made from inside the step's callbacks every few steps, one on a
// MoveToPosition, one leaning on a kinematic player and one shoved by a dynamic one (stepped by Bullet's solver, left
// out of the reference), and a bullet (a kinematic trigger moved by code) flying along a row of members again and
// again: it enters them, old and newly made, without moving any of them, and every other member it enters is taken
// out and one made from inside the contact's delivery. The first rows stand just above a ground slab, so Bullet's
// narrowphase and solver see them every step (with nothing to push) while the others never reach Bullet; between
// steps code sets velocities and reads them back, and a query finds a member where the reference has it. For a
// stretch of the run a far body asks for continuous collision, and every step takes Bullet's own path.
TEST_F(SeparationTest, TheCrowdStepsAsEachOfItsBodiesWouldOnItsOwn) {
    constexpr float kStep = Time::kPhysicsStep;
    constexpr int kSteps = 300;
    constexpr float kSpacing = 3.0f;
    struct Reference {
        SceneObject *object = nullptr;
        Vec3 position{0.0f};
        Vec3 velocity{0.0f};
        Vec3 force{0.0f};
        float inverseMass = 1.0f;
        float decay = 1.0f;
        bool freezeX = false;
        bool gone = false;
        // Pushed only once it has had a step in the world, whose settings (the frozen axis) apply from then on.
        bool joined = false;
        // Made while a step's contacts were delivered: it joins the world in the next step, after that step's
        // callbacks asked for their forces.
        bool late = false;
    };
    std::vector<Reference> refs;
    std::uint32_t seed = 777u;
    const auto next = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const auto make = [&](Vec3 at) {
        const int n = static_cast<int>(refs.size());
        const float drags[] = {0.0f, 2.0f, 6.0f};
        Shape shape{n % 4 == 0, 0.5f, 1.0f + static_cast<float>(n % 3), n % 5 == 0};
        SceneObject &object = Upright("E", at, shape);
        object.Get<RigidBody>()->linearDrag = drags[n % 3];
        Reference ref;
        ref.object = &object;
        ref.position = at;
        ref.inverseMass = 1.0f / shape.mass;
        // As the world gives Bullet the drag, and Bullet applies it to the velocity.
        ref.decay = std::pow(1.0f - (1.0f - std::exp(-drags[n % 3])), kStep);
        ref.freezeX = shape.freezeX;
        refs.push_back(ref);
        const std::size_t slot = refs.size() - 1;
        object.Get<ContactProbe>()->onPhysics = [&refs, &next, slot](ContactProbe &self) {
            if (!refs[slot].joined)
                return;
            const Vec3 force(2.0f * next() - 1.0f, 0.0f, 2.0f * next() - 1.0f);
            self.Object().Get<RigidBody>()->AddForce(force);
            refs[slot].force = Vec3(refs[slot].freezeX ? 0.0f : force.x, 0.0f, force.z);
        };
    };
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            make({kSpacing * static_cast<float>(i), 0, kSpacing * static_cast<float>(j)});
    // Far from the rest: the mover, and the member the player leans on.
    SceneObject &mover = Upright("Mover", {-20, 0, 0});
    Vec3 moverVelocity(0.0f);
    SceneObject &leaning = Upright("Leaning", {-20, 0, 20});
    SceneObject &player = Upright("P", {-19.2f, 0, 20}, {}, "Player");
    player.Get<RigidBody>()->isKinematic = true;
    mover.Get<ContactProbe>()->onPhysics = [&](ContactProbe &self) {
        RigidBody &body = *self.Object().Get<RigidBody>();
        body.MoveToPosition(self.GetTransform().Position() + Vec3(0, 0, 0.05f));
        body.AddForce({0, 0, 1});
        // A move leaves the velocity as it was (no drag), forces added for the step still count.
        moverVelocity += Vec3(0, 0, 1) * kStep;
    };
    // Every few steps, from inside the first member's callback, one member is taken out and one made.
    int made = 0;
    const auto churn = [&](ContactProbe &) {
        if (CurrentStep() % 7 != 0)
            return;
        // Alternately one from the middle and the newest, which is the one the world's tables last moved about.
        const auto takeOut = [&](std::size_t k) {
            scene.Remove(*refs[k].object);
            refs[k].gone = true;
        };
        if (made % 2 == 0) {
            for (std::size_t k = refs.size() / 2; k < refs.size(); ++k)
                if (!refs[k].gone) {
                    takeOut(k);
                    break;
                }
        } else {
            for (std::size_t k = refs.size(); k-- > 0;)
                if (!refs[k].gone) {
                    takeOut(k);
                    break;
                }
        }
        ++made;
        make({kSpacing * static_cast<float>(8 + made % 6), 0, kSpacing * static_cast<float>(made / 6)});
    };
    const auto firstCallback = refs[0].object->Get<ContactProbe>()->onPhysics;
    refs[0].object->Get<ContactProbe>()->onPhysics = [&, firstCallback](ContactProbe &self) {
        firstCallback(self);
        churn(self);
    };
    SceneObject &bullet = Sphere("Bullet", Carrier::Kinematic, true, {-2, 1, 2 * kSpacing}, 0.2f);
    Wake(bullet);
    bullet.Get<ContactProbe>()->onPhysics = [](ContactProbe &self) {
        const Vec3 at = self.GetTransform().Position() + Vec3(0.4f, 0, 0);
        self.GetTransform().SetPosition(at.x > 44.0f ? Vec3(-2, 1, 2 * kSpacing) : at);
    };
    // Every other member the bullet enters is taken out from inside the contact's delivery, and one made there too.
    int hits = 0;
    int madeByHits = 0;
    bullet.Get<ContactProbe>()->onTrigger = [&](ContactProbe &, Collider &other) {
        if (++hits % 2 != 0)
            return;
        for (Reference &ref : refs)
            if (ref.object == &other.Object() && !ref.gone) {
                scene.Remove(*ref.object);
                ref.gone = true;
            }
        ++madeByHits;
        make({kSpacing * static_cast<float>(madeByHits), 0, -kSpacing});
        refs.back().late = true;
    };
    // Nothing for the solver to push: the slab's top is a little below the capsules' feet, within Bullet's contact
    // threshold but not touching.
    SceneObject &ground = scene.CreateObject("Ground");
    ground.GetTransform().SetPosition({4.5f, -0.515f, 10.5f});
    auto *slab = ground.Add<BoxCollider>();
    slab->size = {11.0f, 1.0f, 27.0f};
    slab->layer = "Default";
    Wake(ground);
    SceneObject &shoved = Upright("Shoved", {-30, 0, 0});
    SceneObject &shover = Upright("S", {-31.2f, 0, 0}, {}, "Player");
    shover.Get<ContactProbe>()->onPhysics = [](ContactProbe &self) {
        self.Object().Get<RigidBody>()->AddForce({40.0f, 0, 0});
    };
    SceneObject &fast = Sphere("Fast", Carrier::Dynamic, false, {-60, 1, -60}, 0.2f);
    Wake(fast);
    fast.Get<RigidBody>()->SetVelocity({0, 0, -1});
    const Vec3 moverStart = mover.GetTransform().Position();
    for (int step = 1; step <= kSteps; ++step) {
        for (Reference &ref : refs)
            ref.force = Vec3(0.0f);
        if (step == 120)
            world->SetContinuousCollision(*fast.Get<RigidBody>(), 0.001f, 0.1f);
        if (step == 180)
            world->SetContinuousCollision(*fast.Get<RigidBody>(), 0.0f, 0.0f);
        Step();
        for (std::size_t k = 0; k < refs.size(); ++k) {
            Reference &ref = refs[k];
            // Taken out in an earlier step.
            if (ref.gone && ref.object == nullptr)
                continue;
            ref.velocity = ref.velocity * ref.decay + ref.force * ref.inverseMass * kStep;
            ref.position += ref.velocity * kStep;
            // Taken out in this step: it moved with the rest, and is gone at the frame's end.
            if (ref.gone) {
                ref.object = nullptr;
                continue;
            }
            ref.joined = !ref.late;
            ref.late = false;
            const Vec3 p = ref.object->GetTransform().Position();
            ASSERT_NEAR(p.x, ref.position.x, 1e-5f) << "member " << k << " at step " << step;
            ASSERT_NEAR(p.z, ref.position.z, 1e-5f) << "member " << k << " at step " << step;
            ASSERT_EQ(p.y, 0.0f);
            if (!ref.joined)
                continue;
            RigidBody &body = *ref.object->Get<RigidBody>();
            ASSERT_NEAR(body.Velocity().x, ref.velocity.x, 1e-5f) << "member " << k << " at step " << step;
            ASSERT_NEAR(body.Velocity().z, ref.velocity.z, 1e-5f) << "member " << k << " at step " << step;
            ASSERT_NEAR(body.Position().x, ref.position.x, 1e-5f) << "member " << k << " at step " << step;
            if ((static_cast<int>(k) + step) % 10 == 0) {
                const Vec3 velocity(2.0f * next() - 1.0f, 0.0f, 2.0f * next() - 1.0f);
                body.SetVelocity(velocity);
                ref.velocity = Vec3(ref.freezeX ? 0.0f : velocity.x, 0.0f, velocity.z);
            }
        }
        // A member picked at random is found where the reference has it, and only there.
        const Reference &picked = refs[static_cast<std::size_t>(next() * static_cast<float>(refs.size()))];
        if (!picked.gone && picked.joined) {
            std::vector<Collider *> found;
            world->OverlapSphere(picked.position + Vec3(0, 1, 0), 0.05f, 1u << 2, found);
            ASSERT_EQ(found, std::vector<Collider *>{picked.object->Get<Collider>()}) << "at step " << step;
        }
        ASSERT_NEAR(mover.GetTransform().Position().z, moverStart.z + 0.05f * static_cast<float>(step), 1e-3f);
        ASSERT_NEAR(mover.Get<RigidBody>()->Velocity().z, moverVelocity.z, 1e-5f);
    }
    EXPECT_GT(made, 40);
    EXPECT_GT(madeByHits, 5);
    EXPECT_LT(leaning.GetTransform().Position().x, -20.0f - 1e-3f) << "the player's contact pushed it away";
    EXPECT_GT(shoved.GetTransform().Position().x, -30.0f + 1.0f) << "the dynamic player's contact shoved it along";
    EXPECT_GT(shoved.Get<RigidBody>()->Velocity().x, 0.0f);
    int leans = 0;
    int shoves = 0;
    int entered = 0;
    for (const std::string &event : Events()) {
        if (event.ends_with(" Leaning stay P") || event.ends_with(" P stay Leaning"))
            ++leans;
        else if (event.ends_with(" Shoved stay S") || event.ends_with(" S stay Shoved"))
            ++shoves;
        else if (event.ends_with(" Bullet trigger E") || event.ends_with(" E trigger Bullet"))
            ++entered;
        else
            ADD_FAILURE() << event;
    }
    EXPECT_GT(leans, 0);
    EXPECT_GT(shoves, 0);
    // Two and a half flights past a row of members that drift about, half of those it meets taken out: more than a
    // dozen met, each from both sides.
    EXPECT_GE(entered, 2 * 12) << "the bullet entered the members it passed";
    EXPECT_EQ(entered % 2, 0);
}

// A member may turn only while its rotation is unfrozen: then Bullet turns it, as it moves on with its velocity, and
// once frozen again it keeps its heading and still moves.
TEST_F(SeparationTest, AMemberTurnsOnlyWhileItsRotationIsFree) {
    SceneObject &member = Upright("E", {0, 0, 0});
    RigidBody &body = *member.Get<RigidBody>();
    body.linearDrag = 0.0f;
    body.angularDrag = 0.0f;
    Step();
    body.SetVelocity({1, 0, 0});
    body.SetAngularVelocity({0, 2, 0});
    Step();
    EXPECT_EQ(body.AngularVelocity(), Vec3(0.0f)) << "frozen, it cannot be given a turn";
    body.freezeRotationY = false;
    Step();
    body.SetAngularVelocity({0, 2, 0});
    Steps(10);
    const auto heading = [&]() {
        const Vec3 ahead = member.GetTransform().Rotation() * Vec3(1, 0, 0);
        return std::atan2(-ahead.z, ahead.x);
    };
    EXPECT_NEAR(heading(), 2.0f * 10 * Time::kPhysicsStep, 1e-3f);
    body.freezeRotationY = true;
    Steps(5);
    EXPECT_EQ(body.AngularVelocity(), Vec3(0.0f));
    EXPECT_NEAR(heading(), 2.0f * 10 * Time::kPhysicsStep, 1e-3f);
    EXPECT_NEAR(member.GetTransform().Position().x, 17 * Time::kPhysicsStep, 1e-4f);
    EXPECT_NEAR(body.Velocity().x, 1.0f, 1e-5f);
}

// Queries see a body where separation left it, not where the broadphase last saw it.
TEST_F(SeparationTest, OverlapQueriesFindBodiesWhereSeparationMovedThem) {
    Upright("A", {0, 0, 0});
    SceneObject &b = Upright("B", {0.6f, 0, 0});
    Step();
    ASSERT_NEAR(b.GetTransform().Position().x, 0.8f, 1e-4f);
    std::vector<Collider *> found;
    world->OverlapSphere({1.27f, 1, 0}, 0.01f, PhysicsLayers::kAllLayers, found);
    EXPECT_EQ(found, std::vector<Collider *>{b.Get<Collider>()});
}

// A member whose collider sits off its object's centre, moved by code every step and turned now and then: its body
// follows every move and every turn (turning back to an earlier heading included), and only the body is where the
// collider is found.
TEST_F(SeparationTest, AMemberMovedAndTurnedByCodeCarriesItsOffsetColliderAlong) {
    SceneObject &member = scene.CreateObject("E");
    auto *body = member.Add<RigidBody>();
    body->useGravity = false;
    body->freezePositionY = true;
    body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    auto *sphere = member.Add<SphereCollider>();
    sphere->radius = 0.3f;
    sphere->center = {1.0f, 1.0f, 0.0f};
    sphere->layer = "Enemy";
    Wake(member);
    struct Move {
        float x;
        float yawDegrees;
    };
    const Move moves[] = {{0.0f, 0.0f}, {0.5f, 0.0f},  {1.0f, 90.0f},  {1.5f, 90.0f},
                          {2.0f, 0.0f}, {2.5f, 90.0f}, {3.0f, 180.0f}, {3.5f, 180.0f}};
    for (const Move &move : moves) {
        Transform &t = member.GetTransform();
        t.SetPosition({move.x, 0.0f, 0.0f});
        t.SetRotation(glm::angleAxis(glm::radians(move.yawDegrees), Vec3(0, 1, 0)));
        Step();
        const Vec3 expected = Vec3(move.x, 0.0f, 0.0f) + t.Rotation() * Vec3(1.0f, 1.0f, 0.0f);
        std::vector<Collider *> found;
        world->OverlapSphere(expected, 0.05f, PhysicsLayers::kAllLayers, found);
        EXPECT_EQ(found, std::vector<Collider *>{sphere}) << "at x " << move.x << ", heading " << move.yawDegrees;
        const Vec3 away = Vec3(move.x, 1.0f, 0.0f) - (expected - Vec3(move.x, 1.0f, 0.0f));
        found.clear();
        world->OverlapSphere(away, 0.05f, PhysicsLayers::kAllLayers, found);
        EXPECT_TRUE(found.empty()) << "at x " << move.x << ", heading " << move.yawDegrees;
        EXPECT_NEAR(t.Position().x, move.x, 1e-5f);
    }
}

// A member laid down by code (its capsule along z instead of upright) meets what touches the far end of its capsule:
// its box turns with it.
TEST_F(SeparationTest, AMemberLaidDownMeetsWhatTouchesTheEndOfItsCapsule) {
    SceneObject &member = Upright("E", {0, 0, 0}, {false, 0.3f});
    member.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0)));
    SceneObject &player = scene.CreateObject("P");
    player.GetTransform().SetPosition({0, 0, 2.15f});
    player.Add<RigidBody>()->isKinematic = true;
    auto *sphere = player.Add<SphereCollider>();
    sphere->radius = 0.2f;
    sphere->layer = "Player";
    player.Add<ContactProbe>();
    Wake(player);
    Steps(2);
    bool met = false;
    for (const std::string &event : Events())
        met = met || event.ends_with(" E stay P") || event.ends_with(" P stay E");
    EXPECT_TRUE(met) << "no contact between the capsule's end and the sphere";
}

} // namespace
} // namespace physics_test
