#include "platform/core/Engine.h"
#include "platform/core/SpareBuffers.h"
#include "support/CountedNew.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace {

// A crowd member of this suite's own: its class pool, registry and step lists start empty whatever ran before.
class ReserveMember : public Behaviour {
    GAME_CLASS(ReserveMember, Behaviour)
public:
    int frames = 0;
    void OnFrame() override { ++frames; }
};

class ReservePart : public Behaviour {
    GAME_CLASS(ReservePart, Behaviour)
};

} // namespace

GAME_REGISTER(ReserveMember) {}
GAME_REGISTER(ReservePart) {}

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct ReserveFixture : ::testing::Test {
    Engine engine;
    Scene &scene = engine.GetScene();
    SceneObject *member = nullptr;
    std::vector<SceneObject *> live;

    // A template of a root with two parts and a child holding two more, as an enemy's tree is.
    void SetUp() override {
        member = &scene.CreateObject("Member", nullptr, true);
        member->Add<ReserveMember>();
        member->Add<ReservePart>();
        scene.CreateObject("Left", member, true).Add<ReservePart>();
        SceneObject &body = scene.CreateObject("Body", member, true);
        body.Add<ReservePart>();
        body.Add<ReservePart>();
        live.reserve(4096);
    }

    // `count` copies at once, a frame with them, then all of them go at the frame's end.
    long AllocationsForACrowdOf(int count) {
        const long before = testsupport::AllocationsSoFar();
        for (int i = 0; i < count; ++i)
            live.push_back(&scene.Spawn(*member, {1, 0, 1}, Quat(1, 0, 0, 0)));
        engine.RunFrame(kFrame);
        for (SceneObject *copy : live)
            scene.Remove(*copy);
        live.clear();
        engine.RunFrame(kFrame);
        return testsupport::AllocationsSoFar() - before;
    }
};

TEST_F(ReserveFixture, ACrowdPeakingAboveItsWarmUpAllocatesNothingAfterTheReserveAhead) {
    // Object slots are not part of the reserve (they come a quarter ahead of need): the scene has met the largest
    // crowd's count of objects before, as empty objects.
    std::vector<SceneObject *> empties;
    for (int i = 0; i < 3 * 400 * 4; ++i)
        empties.push_back(&scene.CreateObject("Empty"));
    for (SceneObject *empty : empties)
        scene.Remove(*empty);
    scene.ApplyRemovals();

    // Two crowds warm up: lists that trade places every frame grow in turn.
    EXPECT_GT(AllocationsForACrowdOf(400) + AllocationsForACrowdOf(400), 0) << "the warm-up makes what 400 need";
    EXPECT_EQ(AllocationsForACrowdOf(400), 0) << "the same crowd again reuses it";

    engine.ReserveAhead(0.5f);
    EXPECT_EQ(AllocationsForACrowdOf(590), 0) << "half as much again as the busiest moment is made ahead";
    EXPECT_EQ(scene.CountActive(ClassOf<ReserveMember>()), 0u);
    EXPECT_GT(AllocationsForACrowdOf(1100), 0) << "beyond the reserve, play grows the pools as before";
}

// A pool of an element type only a higher floor knows of (a particle burst's particles, say).
struct Spark {
    float life = 0.0f;
};

TEST_F(ReserveFixture, PoolsOfElementTypesTheSceneNeverNamesAreMadeAheadToo) {
    const auto burstsOf = [](int count) {
        const long before = testsupport::AllocationsSoFar();
        std::vector<std::vector<Spark>> bursts(static_cast<std::size_t>(count));
        for (std::vector<Spark> &burst : bursts)
            SpareBuffers<Spark>::Reserve(burst, 12);
        for (std::vector<Spark> &burst : bursts)
            SpareBuffers<Spark>::Give(burst);
        return testsupport::AllocationsSoFar() - before - 1; // the list of bursts itself
    };
    EXPECT_GT(burstsOf(100), 0) << "the warm-up makes what 100 bursts need";
    EXPECT_EQ(burstsOf(100), 0);
    engine.ReserveAhead(0.5f);
    EXPECT_EQ(burstsOf(149), 0) << "half as much again as the busiest moment is made ahead";
}

TEST_F(ReserveFixture, MemoryMadeAheadIsNeverHandedOutTwice) {
    std::vector<SceneObject *> copies;
    for (int i = 0; i < 20; ++i)
        copies.push_back(&scene.Spawn(*member, {0, 0, 0}, Quat(1, 0, 0, 0)));
    engine.RunFrame(kFrame);
    engine.ReserveAhead(0.5f);
    for (int i = 0; i < 40; ++i)
        copies.push_back(&scene.Spawn(*member, {0, 0, 0}, Quat(1, 0, 0, 0)));
    engine.RunFrame(kFrame);
    std::vector<const Component *> components;
    for (const SceneObject *copy : copies) {
        ASSERT_EQ(copy->ChildCount(), 2u);
        for (const Component *c : copy->Components())
            components.push_back(c);
        for (std::size_t i = 0; i < copy->ChildCount(); ++i)
            for (const Component *c : copy->Child(i)->Components())
                components.push_back(c);
    }
    ASSERT_EQ(components.size(), 60u * 5u);
    std::sort(components.begin(), components.end());
    EXPECT_EQ(std::adjacent_find(components.begin(), components.end()), components.end());
    std::vector<ReserveMember *> members;
    scene.FindAll(members);
    ASSERT_EQ(members.size(), 60u);
    int frames = 0;
    for (const ReserveMember *m : members)
        frames += m->frames;
    EXPECT_EQ(frames, 20 * 2 + 40 * 1) << "the copies from before the reserve kept stepping";
}

} // namespace
