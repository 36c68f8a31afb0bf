// The dashing enemy's cycle: telegraph line, dash to the remembered point, cooldown, and the chase around it.

#include "enemies/DashEnemy.h"

#include "EnemyFixture.h"
#include "platform/animation/AnimationController.h"
#include "platform/graphics/LineRenderer.h"

namespace {

using platform::Vec3;

constexpr float kMeleeDamage = 2.0f;
constexpr float kLift = 0.1f;

class DashEnemyTest : public EnemyFixture {
protected:
    static std::string Dash(Vec3 at, std::string_view fields) { return Place("enemies/Dash", "DashEnemy", at, fields); }
    static const platform::LineRenderer &Line(const DashEnemy &enemy) {
        return *enemy.Sibling<platform::LineRenderer>();
    }
    static bool Running(const DashEnemy &enemy) {
        return enemy.Sibling<platform::AnimationController>()->GetBool("isRunning");
    }
    // Runs frames until the condition holds; false when it never did within the bound.
    template <typename F> bool RunUntil(F condition, int maxFrames = 300) {
        for (int i = 0; i < maxFrames; ++i) {
            if (condition())
                return true;
            RunFrames(1);
        }
        return condition();
    }
};

TEST_F(DashEnemyTest, ADashStartsAtExactlyItsDistance) {
    const std::string fields = "\"moveSpeed\": 0, \"distanceToPlayerForDash\": 4";
    LoadArena({Dash({0.0f, 0.0f, -4.0f}, fields), Dash({4.01f, 0.0f, 0.0f}, fields)});
    for (DashEnemy *enemy : All<DashEnemy>()) {
        const bool atDistance = enemy->GetTransform().Position().z < -1.0f;
        EXPECT_EQ(Line(*enemy).Shown(), atDistance) << "at 4.0 the telegraph begins; at 4.01 it does not";
    }
}

TEST_F(DashEnemyTest, TelegraphsDashesToTheRememberedPointThenCoolsDown) {
    LoadArena({Dash({0.0f, 0.0f, -4.0f}, "\"distanceToPlayerForDash\": 4")});
    DashEnemy &enemy = Single<DashEnemy>();
    const platform::LineRenderer &line = Line(enemy);
    const double start = engine->GetTime().gameTime;
    ASSERT_TRUE(line.Shown());
    EXPECT_FALSE(Running(enemy));
    const Vec3 held = enemy.GetTransform().Position();

    // The line follows the player while the enemy stands and telegraphs.
    MovePlayer({1.0f, 0.0f, 0.0f});
    RunFrames(1);
    ASSERT_EQ(line.PositionCount(), 2);
    EXPECT_EQ(line.positions[0], held + Vec3(0.0f, kLift, 0.0f));
    EXPECT_EQ(line.positions[1], Vec3(1.0f, kLift, 0.0f));
    EXPECT_EQ(enemy.GetTransform().Position(), held);

    ASSERT_TRUE(RunUntil([&] { return enemy._inDash; }));
    EXPECT_NEAR(engine->GetTime().gameTime - start, 0.5, kFrame + 1e-4);
    EXPECT_EQ(enemy.dashTargetPoint, Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(line.Shown());
    EXPECT_TRUE(Running(enemy));
    EXPECT_FLOAT_EQ(enemy.moveSpeed, 12.0f);
    EXPECT_NEAR(platform::Distance(enemy.GetTransform().Position(), held), 12.0f * kFrame, 1e-4f);

    // Later moves of the player do not steer the dash.
    MovePlayer({-5.0f, 0.0f, 0.0f});
    ASSERT_TRUE(RunUntil([&] { return !enemy._inDash; }));
    EXPECT_EQ(enemy.GetTransform().Position(), Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(enemy.moveSpeed, 3.0f);
    EXPECT_EQ(Hits(kMeleeDamage), 0);

    // Cooling down: it chases and bites, but does not telegraph, though the player is within 4.
    MovePlayer({1.0f, 0.0f, -3.0f});
    RunSeconds(0.9f);
    EXPECT_FALSE(line.Shown());
    const int bitesWhileCooling = Hits(kMeleeDamage);
    EXPECT_GE(bitesWhileCooling, 1);

    ASSERT_TRUE(RunUntil([&] { return line.Shown(); }, 20));
    // Telegraphing within reach: no bite, though the attack cooldown runs out meanwhile.
    RunSeconds(0.45f);
    EXPECT_EQ(Hits(kMeleeDamage), bitesWhileCooling);
    ASSERT_TRUE(RunUntil([&] { return !enemy._inDash && !line.Shown(); }));
    RunFrames(1);
    EXPECT_EQ(Hits(kMeleeDamage), bitesWhileCooling + 1) << "the bite comes back once the dash has ended";
}

TEST_F(DashEnemyTest, TheTelegraphWaitsOutThePause) {
    LoadArena({Dash({0.0f, 0.0f, -20.0f}, "\"distanceToPlayerForDash\": 4")});
    DashEnemy &enemy = Single<DashEnemy>();
    engine->SetTimeScale(0.0f);
    MovePlayer(enemy.GetTransform().Position() + Vec3(0.0f, 0.0f, 3.0f));
    RunFrames(60);
    EXPECT_TRUE(Line(enemy).Shown());
    EXPECT_FALSE(enemy._inDash);
    engine->SetTimeScale(1.0f);
    RunSeconds(0.4f);
    EXPECT_TRUE(Line(enemy).Shown());
    RunSeconds(0.15f);
    EXPECT_FALSE(Line(enemy).Shown());
}

} // namespace
