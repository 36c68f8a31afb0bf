// The end of a run: the results sequences, the tally they show and pay, their panels and buttons.

#include "MetaFixture.h"
#include "platform/animation/AnimationController.h"
#include "platform/graphics/Camera.h"
#include "player/HealthBar.h"
#include "player/PlayerMovement.h"
#include "player/PlayerRotation.h"
#include "player/PlayerShooting.h"

namespace metatest {
namespace {

class ResultsTest : public MetaTest {
protected:
    // A level played until some enemies died, as their deaths count them.
    void PlayLevel(int level, int kills, int money) {
        // The load comes first because it starts the tally from zero; kills and money added before
        // it would be lost. The shop then has to be closed, since it holds the game paused.
        LoadLevel(level);
        Play();
        GameOverMenu::_kills += kills;
        GameOverMenu::_money += money;
    }
    std::string PlayerState() {
        return std::string(Arena().FindChild("Player")->Get<platform::AnimationController>()->CurrentState());
    }
};

TEST_F(ResultsTest, AWonRunStopsThePlayShowsAndPaysTheTallyAndOpensTheWinPanelAfterThreeSeconds) {
    // The payment is added to this total: 50 stored and 33 earned make the 83 expected below.
    store->SetInt("Money", 50);
    // Twelve ordinary enemies (1 each) and the boss (receivedMoney 20, plus 1).
    PlayLevel(1, 13, 33);
    // No frame runs between this call and the camera check, so the sequence must do all of that
    // work as it is started, before its first wait.
    BossDies();
    EXPECT_TRUE(Shown("Results/Confetti"));
    EXPECT_FALSE(Shown("PlayHud"));
    EXPECT_FALSE(Shown("TouchArea"));
    // Both panels are filled in, although only one of them will be shown.
    for (const char *label : {"Results/WinMenu/Kills", "Results/LoseMenu/Kills"})
        EXPECT_EQ(Text(label), "13") << label;
    for (const char *label : {"Results/WinMenu/Money", "Results/LoseMenu/Money"})
        EXPECT_EQ(Text(label), "33") << label;
    EXPECT_TRUE(platform::Camera::Main()->Sibling<platform::AnimationController>()->Enabled());

    // The payment reaches the store in a frame step, so one frame has to pass before the stored
    // total is read.
    RunFrames(1);
    EXPECT_EQ(StoredMoney(), 83) << "paid at once, before the panel shows";
    EXPECT_EQ(Text("Results/Total"), "83");
    EXPECT_EQ(PlayerState(), "Dance");
    EXPECT_EQ(scene().FindSingle<PlayerMovement>(), nullptr);
    EXPECT_EQ(scene().FindSingle<PlayerRotation>(), nullptr);
    EXPECT_EQ(scene().FindSingle<PlayerShooting>(), nullptr);
    EXPECT_EQ(scene().FindSingle<HealthBar>(), nullptr);

    // With the frame above this makes 178 of the 180 frames in the three-second wait; the next
    // three make 181. The gap on both sides keeps the test from depending on the exact frame in
    // which the wait ends.
    RunFrames(kWinFrames - 3);
    EXPECT_FALSE(Shown("Results/WinMenu"));
    RunFrames(3);
    EXPECT_TRUE(Shown("Results/WinMenu"));
    EXPECT_FALSE(Shown("Results/LoseMenu"));
    EXPECT_EQ(StoredMoney(), 83) << "paid once";
}

TEST_F(ResultsTest, ALostRunPaysTooAndOpensTheLosePanelAfterFiveSeconds) {
    PlayLevel(1, 5, 5);
    PlayerDies();
    EXPECT_EQ(Text("Results/LoseMenu/Kills"), "5");
    EXPECT_EQ(Text("Results/LoseMenu/Money"), "5");
    EXPECT_FALSE(Shown("Results/Confetti"));
    RunFrames(1);
    EXPECT_EQ(PlayerState(), "Dying");
    EXPECT_EQ(StoredMoney(), 5);
    // The same margins as for a win: 298 frames have passed here, and 301 after the next step.
    RunFrames(kLoseFrames - 3);
    EXPECT_FALSE(Shown("Results/LoseMenu"));
    RunFrames(3);
    EXPECT_TRUE(Shown("Results/LoseMenu"));
    EXPECT_FALSE(Shown("Results/WinMenu"));
}

TEST_F(ResultsTest, NoPanelShowsWhileGameTimeStands) {
    PlayLevel(1, 0, 0);
    BossDies();
    engine->SetTimeScale(0.0f);
    // Twice the length of the wait, yet none of it may count: the wait runs on game time, so the
    // full 180 frames are still needed once the scale is back at 1.
    RunFrames(2 * kWinFrames);
    EXPECT_FALSE(Shown("Results/WinMenu"));
    engine->SetTimeScale(1.0f);
    RunFrames(kWinFrames + 1);
    EXPECT_TRUE(Shown("Results/WinMenu"));
}

// The boss and the player dying in the same frame: the first sequence started is the result, and the run is paid
// once.
TEST_F(ResultsTest, OnlyTheFirstResultsSequenceOfARunCounts) {
    struct Case {
        const char *name;
        bool winFirst;
        const char *shownPanel;
        const char *hiddenPanel;
    };
    const Case kCases[] = {
        {"boss first", true, "Results/WinMenu", "Results/LoseMenu"},
        {"player first", false, "Results/LoseMenu", "Results/WinMenu"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        // Set again in each pass, because the pass before leaves its own payment in the store.
        store->SetInt("Money", 100);
        PlayLevel(1, 4, 7);
        if (c.winFirst) {
            BossDies();
            // BossDies and PlayerDies can come in either order, and BossDies asserts that
            // StartRoutine returns true. A late sequence is therefore still accepted as a start
            // and has to give way by itself.
            PlayerDies();
        } else {
            PlayerDies();
            BossDies();
        }
        // Long enough for both waits, three and five seconds, so a second panel would have
        // appeared by now if its sequence had gone on. A second payment would have made 114
        // instead of 107.
        RunFrames(kLoseFrames + 1);
        EXPECT_EQ(StoredMoney(), 107);
        EXPECT_TRUE(Shown(c.shownPanel));
        EXPECT_FALSE(Shown(c.hiddenPanel));
        EXPECT_EQ(std::string(PlayerState()), c.winFirst ? "Dance" : "Dying");
    }
}

TEST_F(ResultsTest, ASequenceStartedAfterTheResultsDoesNothing) {
    PlayLevel(1, 2, 2);
    PlayerDies();
    // Lets the first payment of 2 reach the store, so that the money added next can only get there
    // through a second payment.
    RunFrames(1);
    GameOverMenu::_money += 50;
    BossDies();
    RunFrames(kLoseFrames);
    EXPECT_EQ(StoredMoney(), 2);
    EXPECT_FALSE(Shown("Results/WinMenu"));
    EXPECT_FALSE(Shown("Results/Confetti"));
}

TEST_F(ResultsTest, NextLoadsTheFollowingLevelInTheOrderOneTwoThreeOneAndStoresIt) {
    // Each pair is the level won and the level Next must open; the last one wraps round to 1.
    const int kOrder[][2] = {{1, 2}, {2, 3}, {3, 1}};
    for (const auto &step : kOrder) {
        SCOPED_TRACE("from level " + std::to_string(step[0]));
        PlayLevel(step[0], 0, 0);
        BossDies();
        RunFrames(kWinFrames + 1);
        TapUi("Results/WinMenu/NextButton");
        RunFrames(1);
        EXPECT_EQ(engine->LevelIndex(), step[1]);
        EXPECT_EQ(store->GetInt("LevelToLoad"), step[1]);
        EXPECT_TRUE(Shown("Shop")) << "a fresh level opens on the shop";
    }
}

TEST_F(ResultsTest, RestartReloadsTheLevelFromAFreshTallyAndLeavesTheLevelReached) {
    // Differs from the level played, so the checks below can tell reloading level 2 from going to
    // the level reached, and show that Restart does not write its own level over the 3.
    store->SetInt("LevelToLoad", 3);
    PlayLevel(2, 6, 6);
    PlayerDies();
    RunFrames(kLoseFrames + 1);
    TapUi("Results/LoseMenu/RestartButton");
    RunFrames(1);
    EXPECT_EQ(engine->LevelIndex(), 2);
    EXPECT_EQ(store->GetInt("LevelToLoad"), 3);
    EXPECT_EQ(GameOverMenu::_kills, 0);
    EXPECT_EQ(GameOverMenu::_money, 0);
    // The results took the player's movement away, so finding it again shows that the level was
    // really built anew.
    EXPECT_NE(scene().FindSingle<PlayerMovement>(), nullptr);
}

} // namespace
} // namespace metatest
