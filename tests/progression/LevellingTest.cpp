// Experience pickups, level-ups, the boss request and the opening of the upgrade panel.

#include "ProgressionFixture.h"
#include "enemies/EnemySpawner.h"
#include "platform/core/Math.h"
#include "platform/graphics/ParticleBurst.h"
#include "platform/physics/BoxCollider.h"
#include "player/PlayerBullet.h"
#include "player/PlayerMovement.h"
#include "progression/Experience.h"

using namespace progressiontest;
using platform::Vec3;

namespace {

class LevellingTest : public ProgressionTest {};

TEST_F(LevellingTest, CreationStartsTheRunAtLevelOneWaveOneWithoutBonusDamage) {
    // Class-wide values left over from an earlier run are overwritten by the next load.
    EnemySpawner::_waveNumber = 7;
    PlayerBullet::_tempDamage = 12.5f;
    LoadLevel(1);
    EXPECT_EQ(EnemySpawner::_waveNumber, 1);
    EXPECT_EQ(PlayerBullet::_tempDamage, 0.0f);
    EXPECT_EQ(LevelLabel(1), "Lvl 1");
    EXPECT_EQ(LevelLabel(2), "Lvl 1");
}

TEST_F(LevellingTest, PickupFliesToThePlayerAndFillsBothBars) {
    const Vec3 start(4.0f, 1.0f, 3.0f);
    platform::SceneObject &pickup = SpawnFrom("progression/Pickup", start);
    const platform::ObjectRef pickupRef(&pickup);
    RunFrames(1);
    // It moves straight at the player at its speed (6 units per second).
    const Vec3 player = Player().GetTransform().Position();
    const Vec3 expected = platform::MoveTowards(start, player, 6.0f * kFrame);
    EXPECT_NEAR(platform::Distance(pickup.GetTransform().Position(), expected), 0.0f, 1e-5f);

    RunSeconds(1.5f);
    EXPECT_FALSE(pickupRef) << "the pickup was not collected";
    EXPECT_EQ(ExperienceBar().Value(), 10.0f);
    EXPECT_EQ(BossBar().Value(), 10.0f);
    EXPECT_EQ(LevelLabel(), "Lvl 1");
}

TEST_F(LevellingTest, PickupPassesThroughOtherCollidersAndStopsOnceThePlayerIsGone) {
    // Passing through a wall on the way does not collect it: it flies on to the player.
    SpawnFrom("progression/Wall", Vec3(0.0f, 1.0f, 1.5f));
    platform::SceneObject &pickup = SpawnFrom("progression/Pickup", Vec3(0.0f, 1.0f, 3.0f));
    const platform::ObjectRef pickupRef(&pickup);
    RunFrames(16);
    ASSERT_TRUE(pickupRef);
    EXPECT_LT(pickup.GetTransform().Position().z, 1.5f) << "the pickup should be past the wall by now";
    RunSeconds(1.0f);
    EXPECT_FALSE(pickupRef);
    EXPECT_EQ(ExperienceBar().Value(), 10.0f);

    // With the player's movement removed (a finished run) a pickup stays where it lies.
    scene().Remove(*scene().FindSingle<PlayerMovement>());
    RunFrames(1);
    platform::SceneObject &stranded = SpawnFrom("progression/Pickup", Vec3(3.0f, 1.0f, 0.0f));
    RunSeconds(1.0f);
    EXPECT_EQ(stranded.GetTransform().Position(), Vec3(3.0f, 1.0f, 0.0f));
}

TEST_F(LevellingTest, APickupTouchingTwoOfThePlayersCollidersIsCollectedOnce) {
    platform::BoxCollider &second = *Player().Add<platform::BoxCollider>();
    second.layer = "Player";
    RunFrames(1);
    SpawnFrom("progression/Pickup", Player().GetTransform().Position());
    RunFrames(3);
    EXPECT_EQ(ExperienceBar().Value(), 10.0f);
    EXPECT_EQ(BossBar().Value(), 10.0f);
}

struct ThresholdCase {
    const char *name;
    std::vector<int> pickups;
    int level;
    float barValue;
    float barMax;
};

// The bar runs 0..100 at load; each level needs 50 more than the one before, and surplus experience is lost.
const ThresholdCase kThresholds[] = {
    {"one short", {99}, 1, 99.0f, 100.0f},
    {"exactly full", {99, 1}, 2, 0.0f, 150.0f},
    {"surplus is lost", {130}, 2, 0.0f, 150.0f},
    {"one pickup, one level-up", {1000}, 2, 0.0f, 150.0f},
    {"then 150", {100, 150}, 3, 0.0f, 200.0f},
    {"then 200 and 250", {100, 150, 200, 250}, 5, 0.0f, 300.0f},
    {"partway into level 3", {100, 150, 40}, 3, 40.0f, 200.0f},
};

TEST_F(LevellingTest, LevelThresholdsRiseByFiftyAndTheWaveFollowsTheLevel) {
    for (const ThresholdCase &c : kThresholds) {
        SCOPED_TRACE(c.name);
        LoadLevel(1);
        for (int amount : c.pickups)
            Progress().AddExperience(amount);
        EXPECT_EQ(LevelLabel(1), "Lvl " + std::to_string(c.level));
        EXPECT_EQ(LevelLabel(2), "Lvl " + std::to_string(c.level));
        EXPECT_EQ(EnemySpawner::_waveNumber, c.level);
        EXPECT_EQ(ExperienceBar().Value(), c.barValue);
        EXPECT_EQ(ExperienceBar().MaxValue(), c.barMax);
    }
}

TEST_F(LevellingTest, BossBarCountsEveryPickupUntilTheRequestThenStops) {
    // The arena's boss bar runs 0..400.
    EnemySpawner::_isBossSpawned = false;
    Progress().AddExperience(130); // a level-up; the boss bar still gets all 130
    EXPECT_EQ(BossBar().Value(), 130.0f);
    Progress().AddExperience(260);
    EXPECT_EQ(BossBar().Value(), 390.0f);
    EXPECT_FALSE(EnemySpawner::_isBossSpawned);

    Progress().AddExperience(20);
    EXPECT_EQ(BossBar().Value(), 400.0f);
    EXPECT_TRUE(EnemySpawner::_isBossSpawned);

    // Once asked for, the boss is not asked for again, and the bar no longer changes.
    EnemySpawner::_isBossSpawned = false; // as the spawner does when it spawns the boss
    BossBar().SetValue(0.0f);
    Progress().AddExperience(400);
    EXPECT_EQ(BossBar().Value(), 0.0f);
    EXPECT_FALSE(EnemySpawner::_isBossSpawned);
    EXPECT_EQ(LevelLabel(), "Lvl 4") << "levelling goes on after the boss request";
}

TEST_F(LevellingTest, EachLevelUpGrowsTheModelWhileItsXStaysWithinTheBound) {
    // scaleProgress 0.25, maxScale 1.5: 1.25, then exactly 1.5 (applied), then 1.75 (refused).
    platform::Transform &model = Player().FindChild("Model")->GetTransform();
    model.SetLocalScale(Vec3(1.0f, 2.0f, 0.5f));
    const Vec3 expected[] = {{1.25f, 2.25f, 0.75f}, {1.5f, 2.5f, 1.0f}, {1.5f, 2.5f, 1.0f}};
    for (const Vec3 &scale : expected) {
        LevelUpNow();
        EXPECT_EQ(model.LocalScale(), scale);
    }
}

TEST_F(LevellingTest, LevelUpPlaysTheEffectAndSpawnsTheSoundAtThePlayer) {
    platform::SceneObject &effect = *Player().FindChild("LevelUpVFX");
    ASSERT_FALSE(effect.OwnActive());
    Player().GetTransform().SetPosition(Vec3(2.0f, 1.0f, -3.0f));
    LevelUpNow();
    EXPECT_TRUE(effect.OwnActive());
    const auto sounds = RootsNamed("LevelUpSound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->GetTransform().Position(), Vec3(2.0f, 1.0f, -3.0f));
}

TEST_F(LevellingTest, EveryLevelUpPlaysTheEffectAfresh) {
    platform::SceneObject &effect = *Player().FindChild("LevelUpVFX");
    const auto &burst = *effect.Get<platform::ParticleBurst>();
    for (int levelUp = 1; levelUp <= 3; ++levelUp) {
        SCOPED_TRACE("level-up " + std::to_string(levelUp));
        ScriptOffer(kHealth);
        LevelUpNow();
        EXPECT_TRUE(effect.OwnActive());
        EXPECT_EQ(burst.Particles().size(), 4u) << "a fresh burst";
        RunFrames(40);
        EXPECT_FALSE(effect.OwnActive()) << "played out, and off again for the next level-up";
        WaitForPanel();
        ASSERT_TRUE(Panel().OwnActive());
        TapObject(*Button(kHealth));
    }
}

TEST_F(LevellingTest, PanelOpensOneSecondOfGameTimeAfterTheLevelUpAndStopsTime) {
    ScriptOffer(kDamage);
    LevelUpNow();
    RunFrames(54); // 0.9 s
    EXPECT_FALSE(Panel().OwnActive());
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    RunFrames(7);
    EXPECT_TRUE(Panel().OwnActive());
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    // The draw hid the HUD and the joystick while the choice is made.
    EXPECT_FALSE(Ui("Hud").OwnActive());
    EXPECT_FALSE(Ui("JoystickArea").OwnActive());
}

TEST_F(LevellingTest, WhileThePanelIsShownPickupsNeitherMoveNorAreCollected) {
    ScriptOffer(kDamage);
    LevelUpNow();
    WaitForPanel();
    ASSERT_EQ(engine->TimeScale(), 0.0f);
    const Vec3 where(0.2f, 1.0f, 0.0f); // overlapping the player already
    platform::SceneObject &pickup = SpawnFrom("progression/Pickup", where);
    RunFrames(30);
    EXPECT_EQ(pickup.GetTransform().Position(), where);
    EXPECT_EQ(ExperienceBar().Value(), 0.0f);
}

TEST_F(LevellingTest, TwoLevelUpsWithinASecondOpenThePanelTwice) {
    ScriptOffer(kDamage);
    ScriptOffer(kDamage);
    LevelUpNow();
    RunFrames(30);
    LevelUpNow();
    RunFrames(31);
    ASSERT_TRUE(Panel().OwnActive());
    EXPECT_EQ(LevelLabel(), "Lvl 3");

    // The second wait stands still while the panel is shown.
    RunFrames(120);
    TapObject(*Button(kDamage));
    ASSERT_FALSE(Panel().OwnActive());
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    RunFrames(28);
    EXPECT_FALSE(Panel().OwnActive());
    RunFrames(4);
    EXPECT_TRUE(Panel().OwnActive()) << "the second level-up opens its own panel after the first choice";
    EXPECT_EQ(engine->TimeScale(), 0.0f);
}

} // namespace
