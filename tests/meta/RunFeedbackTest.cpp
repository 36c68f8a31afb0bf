// What the shipped arena tells the player about a run: the survival clock, the boss's banner and health bar, and the
// results panels' time, level and bests kept per level in the store.
#include "enemies/Boss.h"
#include "enemies/EnemySpawner.h"
#include "meta/GameOverMenu.h"
#include "meta/RunBests.h"
#include "meta/RunClock.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "player/PlayerHealth.h"
#include "support/GameFixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

class RunFeedbackTest : public GameFixture {
protected:
    void SetUp() override {
        UseContentFrom(GAME_CONTENT_DIR);
        Launch(LaunchOptions());
        LoadLevel(1);
        RunFrames(2);
    }

    platform::SceneObject &Find(std::string_view path) {
        platform::SceneObject *object = scene().FindByName("Arena")->FindChild(std::string(path));
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }
    platform::SceneObject &Ui(std::string_view path) { return Find("Canvas/" + std::string(path)); }
    std::string Text(std::string_view path) { return Ui(path).Get<platform::UiText>()->text; }
    bool Shown(std::string_view path) { return Ui(path).ActiveInHierarchy(); }
    void Play() {
        Tap(Ui("Shop/PlayButton").Get<platform::UiRect>()->ScreenRect().Center());
        RunFrames(1);
    }
    // Ends the run with this many kills on the tally, the way the enemies' attacks do.
    void DieWithKills(int kills) {
        GameOverMenu::_kills = kills;
        scene().FindSingle<PlayerHealth>()->TakeDamage(1.0e6f);
        RunFrames(2);
    }
    void SpawnBoss() {
        EnemySpawner::_isBossSpawned = true;
        RunFrames(2);
    }
};

} // namespace

TEST_F(RunFeedbackTest, ClockFormatsWholeMinutesAndSeconds) {
    const struct {
        float seconds;
        const char *shown;
    } cases[] = {{0.0f, "0:00"},  {0.99f, "0:00"},         {9.5f, "0:09"},
                 {61.0f, "1:01"}, {3599.9f, "59:59"},      {3600.0f, "60:00"},
                 {-3.0f, "0:00"}, {std::nanf(""), "0:00"}, {std::numeric_limits<float>::infinity(), "0:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(RunClock::Format(c.seconds), c.shown) << c.seconds;
}

TEST_F(RunFeedbackTest, ClockCountsOnlyTimePlayed) {
    // The shop stops time: a long look at it is not counted.
    RunSeconds(5.0f);
    EXPECT_EQ(Text("PlayHud/Clock/Time"), "0:00");
    Play();
    RunSeconds(3.1f);
    EXPECT_EQ(Text("PlayHud/Clock/Time"), "0:03");
}

TEST_F(RunFeedbackTest, BossBringsTheBannerForAWhileAndItsBarWhileItLives) {
    Play();
    EXPECT_FALSE(Shown("PlayHud/BossBanner"));
    EXPECT_FALSE(Find("BossHealthBar").ActiveInHierarchy());
    SpawnBoss();
    Boss *boss = scene().FindSingle<Boss>();
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(Shown("PlayHud/BossBanner"));
    ASSERT_TRUE(Find("BossHealthBar").ActiveInHierarchy());
    const platform::UiSlider *bar = Find("BossHealthBar").Get<platform::UiSlider>();
    EXPECT_FLOAT_EQ(bar->NormalizedValue(), 1.0f);
    // Over the boss's head.
    EXPECT_GT(Find("BossHealthBar").GetTransform().Position().y, boss->GetTransform().Position().y + 1.0f);

    boss->TakeDamage(boss->maxHealth / 4.0f);
    RunFrames(1);
    EXPECT_NEAR(bar->NormalizedValue(), 0.75f, 1e-4f);

    RunSeconds(3.0f);
    EXPECT_FALSE(Shown("PlayHud/BossBanner"));
    EXPECT_TRUE(Find("BossHealthBar").ActiveInHierarchy());

    boss->TakeDamage(boss->maxHealth);
    RunFrames(2);
    EXPECT_FALSE(Find("BossHealthBar").ActiveInHierarchy());
}

TEST_F(RunFeedbackTest, ResultsShowTimeAndLevelAndBestsAreMarkedNewOnlyWhenBeaten) {
    const struct {
        const char *name;
        bool stored;
        float storedTime;
        int storedKills;
        int kills;
        bool newTime;
        bool newKills;
        const char *bestKillsShown;
        int bestKillsKept;
    } cases[] = {
        // A first run sets the bests without beating any.
        {"first run", false, 0.0f, 0, 6, false, false, "6", 6},
        {"both beaten", true, 1.0f, 5, 6, true, true, "6", 6},
        {"kills equalled", true, 1.0f, 6, 6, true, false, "6", 6},
        {"neither beaten", true, 1.0e4f, 9, 6, false, false, "9", 9},
        // A damaged stored best counts as none: this run sets it afresh, unmarked.
        {"damaged best", true, -5.0f, -4, 6, false, false, "6", 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            store->SetFloat(RunBests::BestTimeKey(1), c.storedTime);
            store->SetInt(RunBests::BestKillsKey(1), c.storedKills);
        }
        LoadLevel(1);
        RunFrames(2);
        Play();
        RunSeconds(2.0f);
        DieWithKills(c.kills);

        EXPECT_EQ(Text("Results/LoseMenu/Kills"), std::to_string(c.kills));
        EXPECT_EQ(Text("Results/LoseMenu/Time"), "0:02");
        EXPECT_EQ(Text("Results/WinMenu/Time"), "0:02");
        EXPECT_EQ(Text("Results/LoseMenu/Level"), "Lvl 1");
        EXPECT_EQ(Text("Results/LoseMenu/BestKills"), c.bestKillsShown);
        EXPECT_EQ(Ui("Results/LoseMenu/NewBestTime").OwnActive(), c.newTime);
        EXPECT_EQ(Ui("Results/LoseMenu/NewBestKills").OwnActive(), c.newKills);
        EXPECT_EQ(store->GetInt(RunBests::BestKillsKey(1)), c.bestKillsKept);
        if (c.newTime || !c.stored) {
            EXPECT_NEAR(store->GetFloat(RunBests::BestTimeKey(1)), 2.0f, 0.1f);
        }
        // Kills after the results do not move the record.
        GameOverMenu::_kills += 10;
        RunSeconds(6.0f);
        EXPECT_TRUE(Shown("Results/LoseMenu"));
        EXPECT_EQ(store->GetInt(RunBests::BestKillsKey(1)), c.bestKillsKept);
    }
    // Bests are kept per level.
    EXPECT_FALSE(store->HasKey(RunBests::BestKillsKey(2)));
}

TEST_F(RunFeedbackTest, OnlyTheResultsTakeTheRecord) {
    Play();
    RunSeconds(1.0f);
    // An upgrade offer hides the play screen too; leaving the level mid-run also tears it down.
    Ui("PlayHud").SetOwnActive(false);
    RunFrames(1);
    Ui("PlayHud").SetOwnActive(true);
    LoadLevel(1);
    RunFrames(2);
    EXPECT_FALSE(store->HasKey(RunBests::BestKillsKey(1)));
    EXPECT_FALSE(store->HasKey(RunBests::BestTimeKey(1)));
}
