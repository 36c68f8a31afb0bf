// The start level forwards to the level reached, which the store remembers across launches.

#include "MetaFixture.h"

namespace metatest {
namespace {

class RoutingTest : public MetaTest {
protected:
    // Needs a level with its shop open and ends in the next level with its shop open, so calls can
    // follow one another. The wait must run out first, because the button can be tapped only once
    // its panel shows.
    void WinAndPressNext() {
        Play();
        BossDies();
        RunFrames(kWinFrames + 1);
        TapUi("Results/WinMenu/NextButton");
        RunFrames(1);
    }
    void LoseAndRestart() {
        Play();
        PlayerDies();
        RunFrames(kLoseFrames + 1);
        TapUi("Results/LoseMenu/RestartButton");
        RunFrames(1);
    }
};

TEST_F(RoutingTest, TheFirstLaunchOpensLevelOneAndRemembersIt) {
    Launch();
    EXPECT_EQ(engine->LevelIndex(), 1);
    // Reopening shows that the level was written to the save and not just held in memory.
    ReopenStore();
    EXPECT_EQ(store->GetInt("LevelToLoad"), 1);
}

TEST_F(RoutingTest, EachLaunchOpensTheLevelReachedWithTheSameSaveFile) {
    Launch();
    store->SetInt("Money", 0);
    WinAndPressNext();
    ASSERT_EQ(engine->LevelIndex(), 2);

    ReopenStore();
    Launch();
    EXPECT_EQ(engine->LevelIndex(), 2);
    LoseAndRestart();
    EXPECT_EQ(engine->LevelIndex(), 2);

    ReopenStore();
    Launch();
    EXPECT_EQ(engine->LevelIndex(), 2) << "a restart does not advance the level reached";
    // Two wins from level 2 lead to 3 and then round to 1, so the last launch must open level 1
    // again although higher levels were reached.
    WinAndPressNext();
    WinAndPressNext();
    EXPECT_EQ(engine->LevelIndex(), 1);

    ReopenStore();
    Launch();
    EXPECT_EQ(engine->LevelIndex(), 1);
    EXPECT_EQ(store->GetInt("LevelToLoad"), 1);
}

TEST_F(RoutingTest, TheMoneyTotalSurvivesARestart) {
    Launch();
    // Added after the launch, when the level has already reset its tally. The win pays 12, and the
    // lost run further down pays 30 on top, which gives 42.
    GameOverMenu::_money += 12;
    WinAndPressNext();
    ReopenStore();
    Launch();
    EXPECT_EQ(Text("Shop/Total"), "12");
    GameOverMenu::_money += 30;
    LoseAndRestart();
    ReopenStore();
    Launch();
    EXPECT_EQ(Text("Shop/Total"), "42");
}

// Only playable levels are ever written; anything else stored (0 would forward to the start level itself, forever)
// starts over from level 1.
TEST_F(RoutingTest, AStoredLevelThatIsNoPlayableLevelOpensLevelOne) {
    // Playable levels are 1 to 3, so 0 and 4 lie just outside either end.
    for (int stored : {0, -1, 4}) {
        SCOPED_TRACE(stored);
        store->SetInt("LevelToLoad", stored);
        // Without this the message from an earlier pass would satisfy the check for a later one.
        log.Clear();
        Launch();
        EXPECT_EQ(engine->LevelIndex(), 1);
        EXPECT_TRUE(log.Contains("no playable level"));
    }
}

} // namespace
} // namespace metatest
