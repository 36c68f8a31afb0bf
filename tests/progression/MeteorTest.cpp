// The meteor upgrade: its countdown and cooldown image, where meteors fall, whom they hurt and how they end.

#include "ProgressionFixture.h"
#include "platform/core/Math.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerHealth.h"
#include "player/PlayerShooting.h"

using namespace progressiontest;
using platform::Vec3;

namespace {

class MeteorTest : public ProgressionTest {
protected:
    float Fill() { return Ui("Hud/MeteorCooldown").Get<platform::UiImage>()->FillAmount(); }
    int Meteors() { return CountRoots("Meteor"); }
    // Runs frames until a new meteor appears (or the limit passes); returns the frames run.
    int FramesUntilMeteorCount(int count, int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            RunFrames(1);
            if (Meteors() >= count)
                return frame;
        }
        return -1;
    }
    // Keeps the player's own bullets out of what a test counts.
    void StopShooting() {
        scene().Remove(*scene().FindSingle<PlayerShooting>());
        RunFrames(1);
    }
};

TEST_F(MeteorTest, FirstChoiceDropsAMeteorAboveThePlayerAndStartsTheCountdown) {
    const float fillBefore = Fill();
    RunFrames(30);
    EXPECT_EQ(Fill(), fillBefore) << "the image is left alone until the meteor is taken";

    TakeUpgrade(kMeteor);
    const auto meteors = RootsNamed("Meteor");
    ASSERT_EQ(meteors.size(), 1u);
    const Vec3 player = Player().GetTransform().Position();
    EXPECT_NEAR(platform::Distance(meteors[0]->GetTransform().Position(), player + Vec3(0.0f, 10.0f, 0.0f)), 0.0f,
                0.05f);

    // The fill shows the share of the interval (4 s) reached by the previous frame.
    RunFrames(120);
    EXPECT_NEAR(Fill(), 2.0f / kMeteorDefaultCooldown, 0.01f);

    // The next meteor falls 4 s after the choice (the first has landed by now); then the fill starts again from 0.
    ASSERT_EQ(Meteors(), 0);
    const int frames = FramesUntilMeteorCount(1, 240);
    EXPECT_NEAR(120 + frames, 240, 2);
    EXPECT_EQ(Fill(), 0.0f);
}

TEST_F(MeteorTest, EachFurtherChoiceDropsAMeteorAtOnceAndShortensTheInterval) {
    TakeUpgrade(kMeteor);
    RunSeconds(2.0f); // the first meteor has landed
    ASSERT_EQ(Meteors(), 0);
    TakeUpgrade(kMeteor);
    EXPECT_EQ(Meteors(), 1) << "the second choice drops a meteor at once";
    RunSeconds(2.0f);
    ASSERT_EQ(Meteors(), 0);
    // The interval is now 4 - 0.75 = 3.25 s from the choice, 2 s of which have passed.
    const int frames = FramesUntilMeteorCount(1, 240);
    EXPECT_NEAR(frames, 75, 2);
}

TEST_F(MeteorTest, TheMeteorFallsOnTheAimedAtEnemy) {
    SpawnFrom("progression/FastEnemy", Vec3(2.0f, 1.0f, 5.0f));
    RunFrames(2);
    TakeUpgrade(kMeteor);
    const auto meteors = RootsNamed("Meteor");
    ASSERT_EQ(meteors.size(), 1u);
    const Vec3 at = meteors[0]->GetTransform().Position();
    EXPECT_NEAR(at.x, 2.0f, 0.05f);
    EXPECT_NEAR(at.y, 11.0f, 0.05f);
    EXPECT_NEAR(at.z, 5.0f, 0.05f);
}

TEST_F(MeteorTest, LandingLeavesDecalAndExplosionAtHalfAUnitAndTheImpactSound) {
    // Two ground blocks met in the same step still make one impact.
    SpawnFrom("progression/Platform", Vec3(20.0f, 3.0f, 20.0f));
    SpawnFrom("progression/Platform", Vec3(20.0f, 3.0f, 20.0f));
    platform::SceneObject &meteor = SpawnFrom("progression/Meteor", Vec3(20.0f, 14.0f, 20.0f));
    const platform::ObjectRef meteorRef(&meteor);
    RunFrames(1);
    EXPECT_EQ(CountRoots("MeteorFallingSound"), 1);
    RunSeconds(2.0f);
    EXPECT_FALSE(meteorRef) << "the meteor ends on the ground";

    const platform::Quat flat = platform::EulerToQuat(Vec3(-90.0f, 0.0f, 0.0f));
    for (const char *left : {"Decal", "Explosion"}) {
        SCOPED_TRACE(left);
        const auto found = RootsNamed(left);
        ASSERT_EQ(found.size(), 1u);
        const platform::Transform &t = found[0]->GetTransform();
        EXPECT_NEAR(t.Position().x, 20.0f, 1e-4f);
        EXPECT_EQ(t.Position().y, 0.5f) << "a world height, whatever the ground's";
        EXPECT_NEAR(t.Position().z, 20.0f, 1e-4f);
        EXPECT_LT(platform::Angle(t.Rotation(), flat), 0.01f);
    }
    const auto sounds = RootsNamed("MeteorDestroySound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_GT(sounds[0]->GetTransform().Position().y, 3.5f) << "the impact sound is where the meteor met the platform";
}

TEST_F(MeteorTest, AMeteorHitsEachOrdinaryEnemyOnceButNeverTheBossOrThePlayer) {
    StopShooting();
    // Out of the player's aim: two enemies side by side and a boss, far apart.
    SpawnFrom("progression/FastEnemy", Vec3(10.0f, 1.0f, 10.0f));
    SpawnFrom("progression/FastEnemy", Vec3(10.6f, 1.0f, 10.0f));
    SpawnFrom("progression/Boss", Vec3(-10.0f, 1.0f, 10.0f));
    RunFrames(2);
    SpawnFrom("progression/Meteor", Vec3(10.3f, 11.0f, 10.0f));
    SpawnFrom("progression/Meteor", Vec3(-10.0f, 11.0f, 10.0f));
    const float health = PlayerHealth::health;
    TakeUpgrade(kMeteor); // and one onto the player
    RunSeconds(3.0f);
    EXPECT_EQ(Meteors(), 0);
    EXPECT_EQ(CountRoots("Decal"), 3);
    const auto hits = RootsNamed("HitEffect");
    ASSERT_EQ(hits.size(), 2u) << "one hit on each ordinary enemy, none on the boss";
    for (const platform::SceneObject *hit : hits)
        EXPECT_GT(hit->GetTransform().Position().x, 0.0f);
    EXPECT_EQ(PlayerHealth::health, health);
}

TEST_F(MeteorTest, AMeteorThatMeetsNoGroundGoesAfterFiftyUnitsOrTenSeconds) {
    // Past the edge of the arena's ground: it falls for ever.
    platform::SceneObject &falling = SpawnFrom("progression/Meteor", Vec3(500.0f, 11.0f, 0.0f));
    const platform::ObjectRef fallingRef(&falling);
    // Never falling at all: only the time limit ends it.
    const platform::ObjectRef hovering(&SpawnFrom("progression/HoveringMeteor", Vec3(-500.0f, 11.0f, 0.0f)));

    float lowest = 11.0f;
    while (fallingRef) {
        lowest = falling.GetTransform().Position().y;
        RunFrames(1);
    }
    EXPECT_LT(lowest, 11.0f - 49.0f) << "removed before it had fallen 50 units";
    EXPECT_GE(lowest, 11.0f - 51.0f);
    EXPECT_TRUE(hovering);

    RunSeconds(9.5f - 3.2f);
    EXPECT_TRUE(hovering);
    RunSeconds(1.0f);
    EXPECT_FALSE(hovering);
    EXPECT_EQ(CountRoots("Decal"), 0) << "a meteor that met no ground leaves no impact";
    EXPECT_EQ(CountRoots("Explosion"), 0);
}

TEST_F(MeteorTest, TheCountdownStandsStillWhileThePanelIsShown) {
    TakeUpgrade(kMeteor);
    RunSeconds(1.5f);
    ScriptOffer(kMeteor);
    LevelUpNow();
    WaitForPanel();
    ASSERT_TRUE(Panel().OwnActive());
    const float fill = Fill();
    EXPECT_NEAR(fill, 2.5f / kMeteorDefaultCooldown, 0.02f);
    RunSeconds(5.0f);
    EXPECT_EQ(Fill(), fill);
    EXPECT_EQ(Meteors(), 0) << "no meteor falls while the game is stopped";

    TapObject(*Button(kMeteor));
    EXPECT_EQ(Meteors(), 1) << "a meteor choice on the panel drops one at once";
}

} // namespace
