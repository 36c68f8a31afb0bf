// The seven upgrade operations, chosen by tapping their offered buttons.

#include "ProgressionFixture.h"
#include "platform/core/Engine.h"
#include "platform/ui/UiButton.h"
#include "player/HealthBar.h"
#include "player/PlayerBullet.h"
#include "player/PlayerHealth.h"
#include "player/PlayerMovement.h"
#include "player/PlayerShooting.h"
#include "progression/Helper.h"

#include <functional>

using namespace progressiontest;
using platform::Vec3;

namespace {

class UpgradeTest : public ProgressionTest {
protected:
    // Bullets are root objects named after their template, and those already waiting for removal
    // are not counted.
    int BulletsInFlight() { return CountRoots("Bullet"); }
};

TEST_F(UpgradeTest, EveryChoiceShowsItsLevelAndIconAndResumesPlay) {
    for (int upgrade = 0; upgrade < PlayerProgress::kUpgradeCount; ++upgrade) {
        SCOPED_TRACE(kUpgradeNames[upgrade]);
        // A fresh level for each upgrade returns the labels to LVL 1 and hides the icon of the
        // previous pass, which the loop over the other icons relies on.
        LoadLevel(1);
        EXPECT_EQ(ButtonLabel(upgrade), "LVL 1");
        TakeUpgrade(upgrade);
        EXPECT_EQ(ButtonLabel(upgrade), "LVL 2");
        EXPECT_TRUE(Icon(upgrade).OwnActive());
        // The open panel holds game time still, so the choice has to set it running again.
        EXPECT_EQ(engine->TimeScale(), 1.0f);
        EXPECT_FALSE(Panel().OwnActive());
        EXPECT_TRUE(Ui("Hud").OwnActive());
        EXPECT_TRUE(Ui("JoystickArea").OwnActive());
        for (int other = 0; other < PlayerProgress::kUpgradeCount; ++other)
            if (other != upgrade) {
                EXPECT_FALSE(Icon(other).OwnActive()) << kUpgradeNames[other];
            }
    }
}

// The level is not reloaded between upgrades, so the holder runs empty one button at a time. By
// the last upgrade a single candidate is left for three slots, which also covers a panel with
// fewer candidates than slots.
TEST_F(UpgradeTest, EachUpgradeCanBeTakenFourTimesThenItsButtonGoes) {
    for (int upgrade = 0; upgrade < PlayerProgress::kUpgradeCount; ++upgrade) {
        SCOPED_TRACE(kUpgradeNames[upgrade]);
        // Stops one short of the cap: these choices give LVL 2, LVL 3 and LVL 4, and the last one
        // is made separately below.
        for (int choice = 1; choice < PlayerProgress::kMaxChoices; ++choice) {
            TakeUpgrade(upgrade);
            EXPECT_EQ(ButtonLabel(upgrade), "LVL " + std::to_string(choice + 1));
        }
        // The fourth press, between frames, so the label can be read before the removal takes effect.
        ScriptOffer(upgrade);
        LevelUpNow();
        WaitForPanel();
        Button(upgrade)->Get<platform::UiButton>()->Press();
        EXPECT_EQ(ButtonLabel(upgrade), "LVL 5");
        EXPECT_TRUE(Button(upgrade)->RemovalPending());
        RunFrames(1);
        EXPECT_EQ(Button(upgrade), nullptr) << "the fourth choice removes the button";
    }
    // These four are the trailing children that CandidateIndex leaves out of its search.
    EXPECT_EQ(Holder().ChildCount(), 4u) << "only the fixed children are left";

    // Every upgrade at its cap: a level-up still counts, but no panel stops the game with nothing to press.
    const std::string before = LevelLabel();
    LevelUpNow();
    EXPECT_NE(LevelLabel(), before);
    // About twice as long as WaitForPanel runs, so a panel that was going to open would have done
    // so by now.
    RunFrames(120);
    EXPECT_FALSE(Panel().OwnActive());
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    EXPECT_TRUE(Ui("Hud").OwnActive());
}

TEST_F(UpgradeTest, ACappedButtonIsNoLongerOffered) {
    for (int choice = 0; choice < PlayerProgress::kMaxChoices; ++choice)
        TakeUpgrade(kMoveSpeed);
    // A removed button stays in the holder until a frame has run, and the draws below count on it
    // being gone.
    RunFrames(1);
    // Six candidates are left; each slot still draws among them only.
    for (int draw : {5, 4, 3})
        random.PushInt(draw);
    // Each draw takes the last of the candidates remaining: 5 of six is health, 4 of five is dino,
    // 3 of four is meteor. Were the capped button still counted, 5 of seven would be dino and
    // health would not be shown.
    LevelUpNow();
    WaitForPanel();
    ASSERT_TRUE(Panel().OwnActive());
    EXPECT_TRUE(Button(kHealth)->OwnActive());
    EXPECT_TRUE(Button(kDino)->OwnActive());
    EXPECT_TRUE(Button(kMeteor)->OwnActive());
    for (int hidden : {kDamage, kAttackSpeed, kBullet})
        EXPECT_FALSE(Button(hidden)->OwnActive());
}

struct EffectCase {
    const char *name;
    int upgrade;
    // The value the upgrade changes, read after each choice.
    std::function<float()> read;
    // Expected after 0, 1, 2, 3 and 4 choices.
    float expected[5];
};

TEST_F(UpgradeTest, EachChoiceAppliesItsStep) {
    // Looks the component up on every call, because each case reloads the level and a pointer kept
    // from before would refer to the old scene's object.
    const auto shooting = [this] { return scene().FindSingle<PlayerShooting>(); };
    // The shot intervals are spelled out as repeated subtractions because they are compared
    // exactly. Taking 0.1f away step by step rounds each time, and the result need not equal a
    // literal such as 0.3f.
    const EffectCase cases[] = {
        {"damage bonus", kDamage, [] { return PlayerBullet::_tempDamage; }, {0.0f, 2.5f, 5.0f, 7.5f, 10.0f}},
        {"shot interval",
         kAttackSpeed,
         [] { return PlayerShooting::timeToShoot; },
         {0.5f, 0.5f - 0.1f, 0.5f - 0.1f - 0.1f, 0.5f - 0.1f - 0.1f - 0.1f, 0.5f - 0.1f - 0.1f - 0.1f - 0.1f}},
        {"move speed",
         kMoveSpeed,
         [this] { return scene().FindSingle<PlayerMovement>()->moveSpeed; },
         {5.0f, 5.5f, 6.0f, 6.5f, 7.0f}},
        {"bullets per volley",
         kBullet,
         [shooting] { return static_cast<float>(shooting()->_numberOfBullets); },
         {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}},
        {"maximum health",
         kHealth,
         [this] { return scene().FindSingle<PlayerHealth>()->maxHealth; },
         {100.0f, 120.0f, 140.0f, 160.0f, 180.0f}},
    };
    for (const EffectCase &c : cases) {
        SCOPED_TRACE(c.name);
        LoadLevel(1);
        RunFrames(1);
        // The damage bonus and shot interval are static and outlive the scene, so this also checks
        // that a newly loaded level begins from the starting values.
        EXPECT_FLOAT_EQ(c.read(), c.expected[0]);
        for (int k = 1; k <= PlayerProgress::kMaxChoices; ++k) {
            TakeUpgrade(c.upgrade);
            EXPECT_EQ(c.read(), c.expected[k]) << "after " << k << " choices";
        }
    }
}

// The choice fills health up and does not merely add its step: 100 less 30 is 70, and adding 20
// would give 90, but 120 is expected. The bar shows a share of the maximum, so 70 of 100 reads
// 0.7.
TEST_F(UpgradeTest, HealthChoiceHealsAWoundedPlayerToTheNewMaximum) {
    PlayerHealth &health = *scene().FindSingle<PlayerHealth>();
    health.TakeDamage(30.0f);
    platform::UiSlider &bar = *scene().FindSingle<HealthBar>()->Slider();
    EXPECT_FLOAT_EQ(bar.Value(), 0.7f);
    TakeUpgrade(kHealth);
    EXPECT_EQ(health.maxHealth, 120.0f);
    EXPECT_EQ(PlayerHealth::health, 120.0f);
    EXPECT_EQ(bar.Value(), bar.MaxValue());
}

// The bonus is stored in _tempDamage by the choice and enters _damage only when a bullet is fired.
// The damage therefore reads 10 right after the tap and 12.5 after the next shot.
TEST_F(UpgradeTest, DamageBonusReachesBulletsWhenTheNextIsFired) {
    // An enemy in range keeps the player shooting; it has health to spare.
    SpawnFrom("progression/FastEnemy", Vec3(0.0f, 1.0f, 5.0f));
    RunFrames(2);
    ASSERT_GT(BulletsInFlight(), 0);
    EXPECT_EQ(PlayerBullet::_damage, kStoredDamage);

    TakeUpgrade(kDamage);
    EXPECT_EQ(PlayerBullet::_tempDamage, 2.5f);
    EXPECT_EQ(PlayerBullet::_damage, kStoredDamage) << "no bullet was fired since the choice";
    // Slightly longer than the 0.5 s between shots, so at least one more is fired with the enemy
    // still in range.
    RunSeconds(kStoredShotInterval + 0.1f);
    EXPECT_EQ(PlayerBullet::_damage, kStoredDamage + 2.5f);
}

TEST_F(UpgradeTest, FourBulletChoicesGiveVolleysOfFive) {
    for (int k = 0; k < PlayerProgress::kMaxChoices; ++k)
        TakeUpgrade(kBullet);
    // Starting from zero ensures that the count below comes from one volley alone.
    ASSERT_EQ(BulletsInFlight(), 0) << "nothing was in range to shoot at yet";
    SpawnFrom("progression/FastEnemy", Vec3(0.0f, 1.0f, 7.0f));
    // One frame is far shorter than the shot interval, so a second volley cannot add to the count:
    // one bullet at the start plus four choices makes five.
    RunFrames(1);
    EXPECT_EQ(BulletsInFlight(), 5);
}

TEST_F(UpgradeTest, FirstDinoChoiceSpawnsTheCompanionLaterOnesStrengthenIt) {
    TakeUpgrade(kDino);
    std::vector<Helper *> helpers;
    scene().FindAll(helpers);
    ASSERT_EQ(helpers.size(), 1u);
    Helper &dino = *helpers[0];
    // The companion appears at a marker on the player, so the expected position is read from the
    // scene and not written as numbers.
    const Vec3 spawnPoint = Player().FindChild("HelperSpawn")->GetTransform().Position();
    EXPECT_EQ(dino.GetTransform().Position(), spawnPoint);
    EXPECT_EQ(dino.GetTransform().Rotation(), platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(dino.damage, 3.0f) << "the first choice changes none of the template's values";
    EXPECT_EQ(dino.GetTransform().LocalScale(), Vec3(1.0f));

    TakeUpgrade(kDino);
    scene().FindAll(helpers);
    ASSERT_EQ(helpers.size(), 1u) << "there is only ever one companion";
    // Read through the reference taken before the second choice, which shows that the same
    // companion was strengthened: damage 3 plus 1.5, and scale 1 plus 0.25.
    EXPECT_EQ(dino.damage, 4.5f);
    EXPECT_EQ(dino.GetTransform().LocalScale(), Vec3(1.25f));
}

} // namespace
