// The boss: health by level index, its tally and the one win sequence its death starts.

#include "enemies/Boss.h"

#include "EnemyFixture.h"

#include <climits>

namespace {

class BossTest : public EnemyFixture {
protected:
    static std::string FarBoss() { return Place("enemies/Boss", "Boss", {0.0f, 0.0f, -30.0f}, "\"moveSpeed\": 0"); }
};

TEST_F(BossTest, TakesItsHealthFromTheLevelIndexNotTheWave) {
    struct Case {
        int level;
        float health;
    };
    // Level 4 is no playable level: the maxHealth of the level data stands.
    const Case cases[] = {{1, 5000.0f}, {2, 7500.0f}, {3, 10000.0f}, {4, 10.0f}};
    EnemySpawner::_waveNumber = 5;
    for (const Case &c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        GameOverMenu::_kills = 0;
        LoadArena({FarBoss()}, c.level);
        Boss &boss = Single<Boss>();
        EXPECT_FLOAT_EQ(boss.maxHealth, c.health);
        boss.TakeDamage(c.health - 1.0f);
        EXPECT_EQ(GameOverMenu::_kills, 0);
        EXPECT_EQ(Count("Damage"), 1);
        boss.TakeDamage(1.0f);
        EXPECT_EQ(GameOverMenu::_kills, 1);
        EXPECT_EQ(Count("Pickup"), 0) << "the boss drops no experience";
    }
}

TEST_F(BossTest, ItsPayOutAtTheTopOfTheTallyStopsThereInsteadOfWrapping) {
    LoadArena({FarBoss(), Results()});
    GameOverMenu::_kills = INT_MAX;
    GameOverMenu::_money = INT_MAX - 5;
    Single<Boss>().TakeDamage(5000.0f);
    EXPECT_EQ(GameOverMenu::_kills, INT_MAX);
    EXPECT_EQ(GameOverMenu::_money, INT_MAX);
}

TEST_F(BossTest, ItsDeathCountsOnceAndStartsTheWinSequenceOnce) {
    LoadArena({FarBoss(), Place("enemies/Fast", "FastEnemy", {10.0f, 0.0f, 10.0f}), Results()});
    Boss &boss = Single<Boss>();
    boss.TakeDamage(5000.0f);
    // Its own death effect, then the win sequence clears the field: the boss and the other enemy.
    EXPECT_EQ(Count("Death"), 3);
    EXPECT_EQ(GameOverMenu::_kills, 1);
    EXPECT_EQ(GameOverMenu::_money, 21) << "receivedMoney 20 plus the unit of every kill";

    // A second lethal bullet in the same frame shows another effect and counts nothing.
    boss.TakeDamage(10.0f);
    EXPECT_EQ(Count("Death"), 4);
    EXPECT_EQ(GameOverMenu::_kills, 1);
    EXPECT_EQ(GameOverMenu::_money, 21);
    EXPECT_EQ(Count("Pickup"), 0);

    RunFrames(1);
    EXPECT_TRUE(All<Enemy>().empty());
    platform::SceneObject *winMenu = scene().FindByName("WinMenu");
    ASSERT_NE(winMenu, nullptr);
    EXPECT_FALSE(winMenu->OwnActive());
    RunSeconds(3.1f);
    EXPECT_TRUE(winMenu->OwnActive());
}

} // namespace
