// The splitting enemy: one split into two halves with split health and damage, and only the halves die.

#include "enemies/SplitEnemy.h"

#include "EnemyFixture.h"

namespace {

using platform::Vec3;

class SplitEnemyTest : public EnemyFixture {};

TEST_F(SplitEnemyTest, SplitsOnceIntoTwoHalvesThatEachDieForGood) {
    EnemySpawner::_waveNumber = 3;
    LoadArena({Place("enemies/Split", "SplitEnemy", {0.0f, 0.0f, -10.0f}, "\"moveSpeed\": 0")});
    SplitEnemy &whole = Single<SplitEnemy>();
    const Vec3 spot = whole.GetTransform().Position();
    whole.TakeDamage(1.0f);
    ASSERT_EQ(BodyOf(whole, 2).Material(), Material("Flash"));

    // 20 health in wave 3; the excess of a lethal hit is lost.
    whole.TakeDamage(30.0f);
    std::vector<SplitEnemy *> halves = All<SplitEnemy>();
    ASSERT_EQ(halves.size(), 2u);
    SplitEnemy &copy = *(halves[0] == &whole ? halves[1] : halves[0]);
    EXPECT_EQ(Count("Death"), 1);
    EXPECT_EQ(Count("Damage"), 1);
    EXPECT_EQ(GameOverMenu::_kills, 0) << "the split itself counts nothing";
    EXPECT_EQ(Count("Pickup"), 0);
    EXPECT_EQ(BodyOf(copy, 2).Material(), Material("Skin")) << "the copy does not inherit the flash";
    EXPECT_EQ(copy.GetTransform().Position(), spot);

    // A second hit in the same frame lands on the fresh split health: 4 - 3 leaves it alive, unsplit.
    whole.TakeDamage(3.0f);
    EXPECT_EQ(All<SplitEnemy>().size(), 2u);
    EXPECT_EQ(Count("Damage"), 2);

    RunFrames(1);
    for (SplitEnemy *half : All<SplitEnemy>()) {
        EXPECT_EQ(half->GetTransform().LocalScale(), Vec3(1.0f)) << "both at 1 / 1.5 of the whole's 1.5";
        EXPECT_FLOAT_EQ(half->damage, 1.0f);
    }
    MovePlayer(spot + Vec3(0.0f, 0.0f, 0.5f));
    RunFrames(1);
    EXPECT_FLOAT_EQ(PlayerHealthLeft(), kPlayerHealth - 2.0f) << "each half bites with splitDamage";

    RunSeconds(0.25f);
    EXPECT_EQ(BodyOf(whole, 2).Material(), Material("Skin")) << "the splitter's own flash ended";
    copy.TakeDamage(3.0f);
    EXPECT_EQ(BodyOf(copy, 2).Material(), Material("Skin")) << "a half does not flash";
    EXPECT_EQ(Count("Damage"), 3);

    copy.TakeDamage(1.0f);
    whole.TakeDamage(1.0f);
    EXPECT_EQ(GameOverMenu::_kills, 2);
    EXPECT_EQ(GameOverMenu::_money, 2);
    EXPECT_EQ(Count("Pickup"), 2);
    EXPECT_EQ(Count("Death"), 3);
    copy.TakeDamage(1.0f);
    EXPECT_EQ(GameOverMenu::_kills, 2) << "a dead half ignores further hits";
    RunFrames(1);
    EXPECT_TRUE(All<SplitEnemy>().empty());
}

} // namespace
