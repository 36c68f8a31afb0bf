#include "player/PlayerRotation.h"

#include "PlayerFixture.h"
#include "enemies/Enemy.h"

#include <cmath>

using platform::Vec2;
using platform::Vec3;

namespace {

// The player stands at (0, 1.05, 0) facing +z; the level's shootDistance is 10.
constexpr float kPlayerY = 1.05f;
constexpr float kShootDistance = 10.0f;

class PlayerRotationTest : public PlayerFixture {
protected:
    void SetUp() override { LoadPlayerLevel(); }

    PlayerRotation &Aim() { return *scene().FindSingle<PlayerRotation>(); }

    // An enemy as the aim sees it: any active Enemy, here one that stands still.
    platform::SceneObject &PlaceEnemy(Vec3 position) {
        platform::SceneObject &object = scene().CreateObject("Enemy");
        object.GetTransform().SetPosition(position);
        object.Add<Enemy>();
        scene().Wake({&object});
        return object;
    }

    float FacingYaw() {
        const Vec3 forward = Player().GetTransform().Forward();
        return std::atan2(forward.x, forward.z) * 57.29578f;
    }
};

TEST_F(PlayerRotationTest, AimsAtTheClosestEnemyInThreeDimensions) {
    PlaceEnemy({0.0f, kPlayerY, 8.0f});
    // Closer on the ground, but farther once its height counts.
    PlaceEnemy({4.0f, kPlayerY + 6.0f, 0.0f});
    platform::SceneObject &closest = PlaceEnemy({-5.0f, kPlayerY, -5.0f});
    RunFrames(1);
    EXPECT_TRUE(Aim()._isWatchingEnemy);
    EXPECT_EQ(Aim().targetObject.Get(), &closest);
}

TEST_F(PlayerRotationTest, RangeIsInclusiveAndOnlyTheClosestEnemyIsTested) {
    struct Case {
        const char *name;
        Vec3 position;
        bool watched;
    };
    const Case cases[] = {
        {"exactly at shootDistance", {kShootDistance, kPlayerY, 0.0f}, true},
        {"a hair beyond", {std::nextafter(kShootDistance, 20.0f), kPlayerY, 0.0f}, false},
        {"in range on the ground, out of range in 3D", {0.0f, kPlayerY + 8.0f, 7.0f}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::SceneObject &enemy = PlaceEnemy(c.position);
        RunFrames(1);
        EXPECT_EQ(Aim()._isWatchingEnemy, c.watched);
        EXPECT_EQ(Aim().targetObject.Get(), c.watched ? &enemy : nullptr);
        scene().Remove(enemy);
        RunFrames(1);
    }
}

TEST_F(PlayerRotationTest, TiesGoToTheEnemyFoundFirst) {
    platform::SceneObject &first = PlaceEnemy({3.0f, kPlayerY, 0.0f});
    PlaceEnemy({-3.0f, kPlayerY, 0.0f});
    PlaceEnemy({0.0f, kPlayerY, -3.0f});
    RunFrames(1);
    EXPECT_EQ(Aim().targetObject.Get(), &first);
}

TEST_F(PlayerRotationTest, TurnsTowardsTheEnemyByTheFrameShareOfItsRate) {
    // Factor = frame time x rate: 1/60 x 6 = 0.1 of the remaining angle per frame; 600 (the level's) turns at once.
    Aim().enemyLookRotationSpeed = 6.0f;
    PlaceEnemy({5.0f, kPlayerY + 3.0f, 0.0f});
    RunFrames(1);
    EXPECT_NEAR(FacingYaw(), 9.0f, 0.01f);
    RunFrames(1);
    EXPECT_NEAR(FacingYaw(), 17.1f, 0.01f);
    Aim().enemyLookRotationSpeed = 600.0f;
    RunFrames(1);
    EXPECT_NEAR(FacingYaw(), 90.0f, 0.01f);
    // Only the yaw changes, even though the enemy stands higher.
    EXPECT_NEAR(Player().GetTransform().Forward().y, 0.0f, 1e-6f);
}

TEST_F(PlayerRotationTest, FreeLookTurnsAtItsAngularSpeedAndKeepsTheFacingOnRelease) {
    // Opposite to the facing: 180 degrees at 180 degrees per second, 3 degrees a frame.
    Press({400.0f, 300.0f});
    DragTo({400.0f, 200.0f});
    RunFrames(1);
    EXPECT_FALSE(Aim()._isWatchingEnemy);
    EXPECT_EQ(Aim().targetObject.Get(), nullptr);
    EXPECT_NEAR(std::fabs(FacingYaw()), 3.0f, 0.01f);
    RunFrames(29);
    EXPECT_NEAR(std::fabs(FacingYaw()), 90.0f, 0.01f);
    RunFrames(40);
    EXPECT_NEAR(std::fabs(FacingYaw()), 180.0f, 1e-3f);
    Release({400.0f, 200.0f});
    RunFrames(10);
    EXPECT_NEAR(std::fabs(FacingYaw()), 180.0f, 1e-3f);
}

TEST_F(PlayerRotationTest, ARemovedEnemyIsNoLongerTheTarget) {
    platform::SceneObject &enemy = PlaceEnemy({0.0f, kPlayerY, 4.0f});
    RunFrames(1);
    ASSERT_EQ(Aim().targetObject.Get(), &enemy);
    // The removal takes effect at the end of the next frame; the frame after it sees no enemy.
    scene().Remove(enemy);
    RunFrames(2);
    EXPECT_FALSE(Aim()._isWatchingEnemy);
    EXPECT_EQ(Aim().targetObject.Get(), nullptr);
}

} // namespace
