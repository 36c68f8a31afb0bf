// A player death during the level-up pause: the progression that would end the pause goes with the run, so the
// death itself ends it and the lose panel still shows.

#include "meta/GameOverMenu.h"
#include "meta/StartProgress.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiSlider.h"
#include "player/PlayerHealth.h"
#include "progression/PlayerProgress.h"
#include "support/GameFixture.h"

#include <string>

namespace {

constexpr int kLoseFrames = 300;

class LevelUpDeathTest : public GameFixture {
protected:
    // The progression arena (a player with its run progress and the upgrade panel) and a results screen beside it.
    void SetUp() override {
        UseContentFrom(GAME_TEST_DATA "/progression");
        store->SetFloat("AttackSpeedValue", 0.5f);
        StartProgress::_newHealth = 100.0f;
        LoadLevel(1);
        platform::SceneObject &results = scene().CreateObject("Results");
        platform::SceneObject &lose = scene().CreateObject("LoseMenu", &results);
        platform::SceneObject &win = scene().CreateObject("WinMenu", &results);
        platform::SceneObject &confetti = scene().CreateObject("Confetti", &results);
        for (platform::SceneObject *panel : {&lose, &win, &confetti})
            panel->SetOwnActive(false);
        GameOverMenu *menu = results.Add<GameOverMenu>();
        menu->loseMenu = &lose;
        menu->winMenu = &win;
        menu->confettiObject = &confetti;
        loseMenu = &lose;
        winMenu = &win;
        scene().Wake({&results});
    }

    PlayerProgress &Progress() { return *scene().FindSingle<PlayerProgress>(); }
    platform::SceneObject &UpgradePanel() { return *Progress().progressPanel; }
    void LevelUp() {
        platform::UiSlider &bar = *Progress().experienceSlider;
        Progress().AddExperience(static_cast<int>(bar.MaxValue() - bar.Value()));
    }
    void PlayerDies() { scene().FindSingle<PlayerHealth>()->TakeDamage(1.0e6f); }

    platform::ObjectRef loseMenu;
    platform::ObjectRef winMenu;
};

TEST_F(LevelUpDeathTest, ADeathWhileTheUpgradePanelIsOpenClosesItAndTheLosePanelShows) {
    LevelUp();
    RunFrames(61);
    ASSERT_TRUE(UpgradePanel().OwnActive());
    ASSERT_EQ(engine->TimeScale(), 0.0f);

    PlayerDies();
    EXPECT_FALSE(UpgradePanel().OwnActive());
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    RunFrames(kLoseFrames + 1);
    EXPECT_TRUE(loseMenu->OwnActive());
}

// Deaths just before the panel opens, one of them in the frame in which its opening comes due: it must not open
// behind the results and stop the game for good. The boss's death ends the run the same way.
TEST_F(LevelUpDeathTest, ADeathAsThePanelComesDueLeavesTheGameRunning) {
    for (bool bossDies : {false, true}) {
        for (int framesAfterLevelUp : {57, 58, 59}) {
            SCOPED_TRACE(std::string(bossDies ? "boss" : "player") + " after " + std::to_string(framesAfterLevelUp));
            SetUp();
            LevelUp();
            RunFrames(framesAfterLevelUp);
            ASSERT_FALSE(UpgradePanel().OwnActive());
            if (bossDies)
                ASSERT_TRUE(scene().FindSingle<GameOverMenu>()->StartRoutine("EnableWinMenu"));
            else
                PlayerDies();
            RunFrames(kLoseFrames + 2);
            EXPECT_EQ(engine->TimeScale(), 1.0f);
            EXPECT_TRUE((bossDies ? winMenu : loseMenu)->OwnActive());
        }
    }
}

TEST_F(LevelUpDeathTest, ADeathInPlayLeavesTheTimeScaleAlone) {
    engine->SetTimeScale(0.5f);
    PlayerDies();
    EXPECT_EQ(engine->TimeScale(), 0.5f);
}

} // namespace
