#include "WorldFixture.h"
#include "enemies/DashEnemy.h"
#include "world/RunTrail.h"
#include "world/SoundDestroy.h"

using platform::Vec2;
using platform::Vec3;

namespace {

constexpr float kTrailHeight = 0.25f;

class CosmeticTest : public WorldFixture {
protected:
    void SetUp() override {
        UseWorldContent();
        LoadLevel(1);
    }

    // Null (and a failure) when the template does not load.
    platform::SceneObject *SpawnTemplate(const char *path, Vec3 position) {
        auto source = content.Template(path, scene());
        if (!source.Ok()) {
            ADD_FAILURE() << source.Fault().message;
            return nullptr;
        }
        return &scene().Spawn(*source.Value(), position, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
};

TEST_F(CosmeticTest, APlayerTrailFollowsThePlayerJustAboveTheGround) {
    platform::SceneObject &object = scene().CreateObject("PlayerTrail");
    object.Add<RunTrail>()->followPlayer = true;
    scene().Wake({&object});
    // The player stands at height 1.05; the trail stays at its fixed height under it as it runs.
    Press(kTouch);
    DragTo(kTouch + Vec2(60.0f, 80.0f));
    RunSeconds(1.0f);
    const Vec3 player = PlayerPosition();
    ASSERT_GT(player.x, 1.0f);
    const Vec3 trail = object.GetTransform().Position();
    EXPECT_FLOAT_EQ(trail.x, player.x);
    EXPECT_FLOAT_EQ(trail.y, kTrailHeight);
    EXPECT_FLOAT_EQ(trail.z, player.z);
}

TEST_F(CosmeticTest, ADashTrailShowsOnlyDuringTheDashAndGoesWithItsEnemy) {
    platform::SceneObject *spawned = SpawnTemplate("enemies/Dash", {6.0f, 1.0f, 6.0f});
    ASSERT_NE(spawned, nullptr);
    platform::SceneObject &enemy = *spawned;
    DashEnemy &dasher = *enemy.Get<DashEnemy>();
    const platform::ObjectRef trail = enemy.Child(1);
    RunFrames(1);
    // Detached from the enemy, so that it does not turn with it.
    EXPECT_EQ(trail->Parent(), nullptr);
    EXPECT_EQ(trail->GetTransform().Position(), Vec3(6.0f, kTrailHeight, 6.0f));
    const platform::SceneObject &visible = *trail->Child(0);
    for (bool inDash : {true, false, true}) {
        SCOPED_TRACE(inDash);
        dasher._inDash = inDash;
        RunFrames(1);
        EXPECT_EQ(visible.OwnActive(), inDash);
    }
    scene().Remove(enemy);
    RunFrames(2);
    EXPECT_FALSE(trail);
}

// The trail keeps the enemy it found: whatever takes that enemy away, or puts another in its object's place, the trail
// must see it.
TEST_F(CosmeticTest, ADashTrailGoesWhenItsEnemyDoesWhateverTakesItsPlace) {
    enum class Loss { Object, Component, ObjectThenSlotTaken };
    for (const Loss loss : {Loss::Object, Loss::Component, Loss::ObjectThenSlotTaken}) {
        SCOPED_TRACE(static_cast<int>(loss));
        platform::SceneObject *spawned = SpawnTemplate("enemies/Dash", {6.0f, 1.0f, 6.0f});
        ASSERT_NE(spawned, nullptr);
        const platform::ObjectRef trail = spawned->Child(1);
        RunFrames(2);
        ASSERT_TRUE(trail);
        if (loss == Loss::Component)
            scene().Remove(*spawned->Get<DashEnemy>());
        else
            scene().Remove(*spawned);
        RunFrames(1);
        platform::SceneObject *other = nullptr;
        if (loss == Loss::ObjectThenSlotTaken) {
            other = SpawnTemplate("enemies/Dash", {-6.0f, 1.0f, -6.0f});
            ASSERT_EQ(other, spawned) << "the new enemy takes the freed object's memory";
        }
        RunFrames(2);
        EXPECT_FALSE(trail);
        if (other)
            scene().Remove(*other);
        else if (loss == Loss::Component)
            scene().Remove(*spawned);
        RunFrames(2);
    }
}

TEST_F(CosmeticTest, ASoundObjectGoesFiveSecondsOfPlayAfterItWasMade) {
    // Spawned during a pause: the pause does not count.
    engine->SetTimeScale(0.0f);
    const platform::ObjectRef sound = SpawnTemplate("player/ShotSound", {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(sound);
    RunSeconds(3.0f);
    engine->SetTimeScale(1.0f);
    RunSeconds(4.9f);
    EXPECT_TRUE(sound);
    RunSeconds(0.2f);
    EXPECT_FALSE(sound);
}

} // namespace
