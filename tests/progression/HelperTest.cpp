// The dinosaur companion: following, standing, charging the aimed-at enemy and biting.

#include "progression/Helper.h"

#include "ProgressionFixture.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/Math.h"
#include "player/PlayerMovement.h"
#include "player/PlayerShooting.h"

using namespace progressiontest;
using platform::Vec3;

namespace {

// The companion template: 4 units per second, 3 damage a bite, one bite per 0.5 s.
constexpr float kDinoSpeed = 4.0f;

// Places companions, enemies and bosses at chosen distances from the player, runs frames and
// judges the companion by its position, its isRunning flag and the hit effects left in the scene.
// What is present decides the behaviour: an enemy or boss is charged, without one the player is
// followed, and without the player's movement the companion halts. Time limits and distances in
// the tests follow from its speed and bite cooldown, so changing the template's numbers means
// working them out again.
class HelperTest : public ProgressionTest {
protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        // Bullets would hurt the enemies too; only the companion's bites should leave hit effects here.
        scene().Remove(*scene().FindSingle<PlayerShooting>());
        // The removal goes through a whole frame before a test spawns anything.
        RunFrames(1);
    }
    Helper &SpawnDino(Vec3 at) { return *SpawnFrom("progression/Helper", at).Get<Helper>(); }
    static bool IsRunning(const Helper &dino) {
        return dino.Sibling<platform::AnimationController>()->GetBool("isRunning");
    }
    Vec3 PlayerPosition() { return Player().GetTransform().Position(); }
    // Counts the effects present now, so it equals the bites so far only while earlier effects are
    // still in the scene.
    int Bites() { return CountRoots("HitEffect"); }
};

TEST_F(HelperTest, WithoutATargetItStandsWithinTwoUnitsAndRunsToThePlayerBeyond) {
    const Vec3 player = PlayerPosition();
    Helper &near = SpawnDino(player + Vec3(2.0f, 0.0f, 0.0f));
    Helper &far = SpawnDino(player + Vec3(0.0f, 0.0f, -3.0f));
    RunFrames(1);
    EXPECT_EQ(near.GetTransform().Position(), player + Vec3(2.0f, 0.0f, 0.0f)) << "exactly 2.0 away it stands";
    EXPECT_FALSE(IsRunning(near));
    EXPECT_TRUE(IsRunning(far));
    // One frame at 4 units per second is about 0.067 units, from -3 to about -2.933. The sum
    // leaves out the player's own z, so it relies on the player standing at z 0.
    EXPECT_NEAR(far.GetTransform().Position().z, -3.0f + kDinoSpeed * kFrame, 1e-4f);

    // Both turn towards the player; the runner stops once within 2 units.
    RunSeconds(1.0f);
    const float toPlayer = platform::Distance(far.GetTransform().Position(), PlayerPosition());
    EXPECT_LE(toPlayer, 2.0f);
    // The runner stops on the first step that brings it within 2 units. A step is about 0.067, so
    // it cannot end much nearer than 1.93; less than 1.9 would mean that it ran on.
    EXPECT_GT(toPlayer, 1.9f);
    EXPECT_FALSE(IsRunning(far));
    const platform::Quat facePlayerFromNear = platform::LookRotation(Vec3(-1.0f, 0.0f, 0.0f));
    EXPECT_LT(platform::Angle(near.GetTransform().Rotation(), facePlayerFromNear), 5.0f);
}

TEST_F(HelperTest, ItChargesTheAimedAtEnemyAndBitesItOncePerCooldown) {
    Helper &dino = SpawnDino(PlayerPosition() + Vec3(-3.0f, 0.0f, 0.0f));
    SpawnFrom("progression/FastEnemy", PlayerPosition() + Vec3(0.0f, 0.0f, 6.0f));
    RunFrames(2);
    EXPECT_TRUE(IsRunning(dino));

    int frames = 0;
    // The straight way is about 6.7 units, or 1.7 s at 4 units per second. The limit of 180 frames
    // (3 s) leaves room and ends the loop if no bite ever comes.
    while (Bites() == 0 && frames < 180) {
        RunFrames(1);
        ++frames;
    }
    ASSERT_EQ(Bites(), 1) << "the companion never reached the enemy";
    EXPECT_LT(platform::Distance(dino.GetTransform().Position(), PlayerPosition() + Vec3(0.0f, 0.0f, 6.0f)), 1.2f);
    // 25 frames are about 0.42 s, still inside the cooldown. Ten more make 0.58 s, enough for the
    // second bite but too soon for a third.
    RunFrames(25);
    EXPECT_EQ(Bites(), 1) << "the bite cooldown is 0.5 s";
    RunFrames(10);
    EXPECT_EQ(Bites(), 2);
    EXPECT_TRUE(IsRunning(dino)) << "it keeps running at the enemy";
}

TEST_F(HelperTest, SeveralEnemiesTouchingAtOnceShareOneBiteCooldown) {
    SpawnDino(PlayerPosition() + Vec3(0.0f, 0.0f, 4.0f));
    // The two enemies stand 0.9 apart and equally far from the companion, so that it can touch
    // both as it closes in.
    SpawnFrom("progression/FastEnemy", PlayerPosition() + Vec3(-0.45f, 0.0f, 5.0f));
    SpawnFrom("progression/FastEnemy", PlayerPosition() + Vec3(0.45f, 0.0f, 5.0f));
    int frames = 0;
    while (Bites() == 0 && frames < 180) {
        RunFrames(1);
        ++frames;
    }
    ASSERT_EQ(Bites(), 1);
    RunSeconds(1.0f);
    // On one shared cooldown the bites can fall at 0, 0.5 and 1.0 s after the first contact, three
    // at most. Separate cooldowns would give about twice that.
    EXPECT_LE(Bites(), 3) << "two touching enemies bitten on separate cooldowns";
}

TEST_F(HelperTest, TheBossIsChargedButNeverBitten) {
    Helper &dino = SpawnDino(PlayerPosition() + Vec3(-3.0f, 0.0f, 0.0f));
    platform::SceneObject &boss = SpawnFrom("progression/Boss", PlayerPosition() + Vec3(0.0f, 0.0f, 4.0f));
    // It reaches the boss (the two radii are 0.5) and keeps pushing into it, without a bite.
    bool touched = false;
    // The loop does not stop at the first touch. Contact comes after about 1 s, and the remaining
    // 2 s span several cooldowns in which a wrong bite would show.
    for (int frame = 0; frame < 180; ++frame) {
        RunFrames(1);
        touched = touched || platform::Distance(dino.GetTransform().Position(), boss.GetTransform().Position()) < 1.05f;
    }
    EXPECT_TRUE(touched);
    EXPECT_EQ(Bites(), 0);
}

TEST_F(HelperTest, ItGoesBackToFollowingWhenTheTargetIsGoneAndStopsWhenThePlayerIs) {
    Helper &dino = SpawnDino(PlayerPosition() + Vec3(0.0f, 0.0f, 3.0f));
    // A boss is not bitten, so this target is still there when the test removes it.
    platform::SceneObject &enemy = SpawnFrom("progression/Boss", PlayerPosition() + Vec3(0.0f, 0.0f, 7.0f));
    RunSeconds(1.0f);
    const float atEnemy = platform::Distance(dino.GetTransform().Position(), PlayerPosition());
    EXPECT_GT(atEnemy, 5.0f);

    scene().Remove(enemy);
    RunSeconds(0.5f);
    // Half a second at 4 units per second covers 2 units; asking for 1.5 leaves some for turning
    // round.
    EXPECT_LT(platform::Distance(dino.GetTransform().Position(), PlayerPosition()), atEnemy - 1.5f);

    // The companion is still about 3 units or more from the player here, beyond the distance at
    // which it would stand anyway, so standing still shows that it has stopped following.
    scene().Remove(*scene().FindSingle<PlayerMovement>());
    RunFrames(1);
    const Vec3 stopped = dino.GetTransform().Position();
    RunSeconds(1.0f);
    EXPECT_EQ(dino.GetTransform().Position(), stopped);
}

TEST_F(HelperTest, IncreaseScaleAddsTheSameAmountToEachAxis) {
    Helper &dino = SpawnDino(Vec3(20.0f, 1.0f, 20.0f));
    dino.IncreaseScale(0.25f);
    EXPECT_EQ(dino.GetTransform().LocalScale(), Vec3(1.25f));
    // Uneven axes tell adding from multiplying: 2.0 plus 0.25 is 2.25, whereas scaling by 1.25
    // would give 2.5.
    dino.GetTransform().SetLocalScale(Vec3(1.0f, 2.0f, 1.0f));
    dino.IncreaseScale(0.25f);
    EXPECT_EQ(dino.GetTransform().LocalScale(), Vec3(1.25f, 2.25f, 1.25f));
    dino.IncreaseDamage(1.5f);
    EXPECT_EQ(dino.damage, 4.5f);
}

} // namespace
