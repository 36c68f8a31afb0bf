#include "player/PlayerShooting.h"

#include "PlayerFixture.h"
#include "enemies/Enemy.h"
#include "enemies/EnemySpawner.h"
#include "meta/GameOverMenu.h"
#include "meta/StartProgress.h"
#include "player/PlayerBullet.h"
#include "world/SoundDestroy.h"

#include <vector>

using platform::Vec3;

namespace {

constexpr float kPlayerY = 1.05f;
// The muzzle is 1 ahead of the player; the bullet template flies at 20 units per second.
const Vec3 kMuzzle{0.0f, kPlayerY, 1.0f};
constexpr float kBulletSpeed = 20.0f;
constexpr float kQuarter = 0.25f;

class PlayerShootingTest : public PlayerFixture {
protected:
    void LoadWithCooldown(float cooldown, float frameTime = kFrame) {
        store->SetFloat("AttackSpeedValue", cooldown);
        LoadPlayerLevel(frameTime);
    }

    PlayerShooting &Gun() { return *scene().FindSingle<PlayerShooting>(); }

    // Straight ahead of the player and in range, with no collider: bullets fly through it.
    platform::SceneObject &PlaceTarget(Vec3 position = {0.0f, kPlayerY, 5.0f}) {
        platform::SceneObject &object = scene().CreateObject("Target");
        object.GetTransform().SetPosition(position);
        object.Add<Enemy>();
        scene().Wake({&object});
        return object;
    }

    // Null (and a failure) when the template does not load.
    platform::SceneObject *SpawnEnemy(const char *templatePath, Vec3 position) {
        auto source = content.Template(templatePath, scene());
        if (!source.Ok()) {
            ADD_FAILURE() << source.Fault().message;
            return nullptr;
        }
        return &scene().Spawn(*source.Value(), position, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    }

    std::vector<PlayerBullet *> Bullets() {
        std::vector<PlayerBullet *> bullets;
        scene().FindAll(bullets);
        return bullets;
    }
    std::size_t Sounds() { return scene().CountActive(platform::ClassOf<SoundDestroy>()); }

    // The frames, from 1, in which a volley went off.
    std::vector<int> VolleyFrames(int frames, float frameTime) {
        std::vector<int> volleys;
        std::size_t sounds = Sounds();
        for (int frame = 1; frame <= frames; ++frame) {
            RunFrames(1, frameTime);
            if (Sounds() > sounds)
                volleys.push_back(frame);
            sounds = Sounds();
        }
        return volleys;
    }
};

// Yaw in degrees within (-180, 180].
float SignedYaw(const platform::Transform &transform) {
    float yaw = platform::QuatToEuler(transform.Rotation()).y;
    return yaw > 180.0f ? yaw - 360.0f : yaw;
}

TEST_F(PlayerShootingTest, VolleysFollowTheCooldownCountingTheVolleysOwnFrame) {
    LoadWithCooldown(1.0f, kQuarter);
    PlaceTarget();
    EXPECT_EQ(VolleyFrames(12, kQuarter), (std::vector<int>{1, 5, 9}));
}

TEST_F(PlayerShootingTest, ALoweredCooldownAppliesFromTheNextReset) {
    LoadWithCooldown(1.0f, kQuarter);
    // Lowered before the first volley: the countdown preloaded at set-up still lasts the whole second.
    PlayerShooting::timeToShoot = 0.5f;
    PlaceTarget();
    EXPECT_EQ(VolleyFrames(10, kQuarter), (std::vector<int>{1, 5, 7, 9}));
}

TEST_F(PlayerShootingTest, AnEnemyEnteringRangeDuringTheCooldownIsFiredAtOnceItRunsOut) {
    LoadWithCooldown(1.0f, kQuarter);
    platform::SceneObject &target = PlaceTarget();
    RunFrames(1, kQuarter);
    // Gone at the end of frame 2; the next one comes in frame 4, while the countdown still runs until its end.
    scene().Remove(target);
    RunFrames(2, kQuarter);
    PlaceTarget();
    EXPECT_EQ(VolleyFrames(3, kQuarter), (std::vector<int>{2}));
}

TEST_F(PlayerShootingTest, FansOfOneToFiveBulletsLeaveTheMuzzleAtTheirYawOffsets) {
    struct Case {
        int numberOfBullets;
        std::vector<float> yaws;
    };
    const Case cases[] = {
        {0, {}},
        {1, {0.0f}},
        {2, {-2.5f, 2.5f}},
        {3, {-5.0f, 0.0f, 5.0f}},
        {4, {-5.0f, -2.5f, 2.5f, 5.0f}},
        {5, {-5.0f, -2.5f, 0.0f, 2.5f, 5.0f}},
        {6, {}},
    };
    // No cooldown: every frame with an enemy in range fires. The target steps into range for one frame per case.
    LoadWithCooldown(0.0f);
    const Vec3 inRange{0.0f, kPlayerY, 5.0f};
    const Vec3 outOfRange{0.0f, kPlayerY, 50.0f};
    platform::SceneObject &target = PlaceTarget(outOfRange);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.numberOfBullets);
        Gun()._numberOfBullets = c.numberOfBullets;
        const std::size_t soundsBefore = Sounds();
        target.GetTransform().SetPosition(inRange);
        RunFrames(1);
        target.GetTransform().SetPosition(outOfRange);
        const std::vector<PlayerBullet *> bullets = Bullets();
        ASSERT_EQ(bullets.size(), c.yaws.size());
        for (std::size_t i = 0; i < bullets.size(); ++i) {
            const platform::Transform &bullet = bullets[i]->GetTransform();
            EXPECT_NEAR(SignedYaw(bullet), c.yaws[i], 1e-3f);
            EXPECT_NEAR(platform::Distance(bullet.Position(), kMuzzle), 0.0f, 1e-5f);
            scene().Remove(bullets[i]->Object());
        }
        EXPECT_EQ(Sounds(), soundsBefore + 1);
        RunFrames(1);
    }
}

TEST_F(PlayerShootingTest, BulletsFlyStraightStandStillInAPauseAndExpireAfterFiveSeconds) {
    LoadWithCooldown(100.0f, kQuarter);
    platform::SceneObject &target = PlaceTarget();
    RunFrames(1, kQuarter);
    scene().Remove(target);
    ASSERT_EQ(Bullets().size(), 1u);
    const platform::ObjectRef bullet = &Bullets()[0]->Object();
    // Frame 2 is the bullet's first, and its first flight.
    RunFrames(1, kQuarter);
    EXPECT_NEAR(bullet->GetTransform().Position().z, kMuzzle.z + kBulletSpeed * kQuarter, 1e-4f);
    engine->SetTimeScale(0.0f);
    RunFrames(8, kQuarter);
    EXPECT_NEAR(bullet->GetTransform().Position().z, kMuzzle.z + kBulletSpeed * kQuarter, 1e-4f);
    engine->SetTimeScale(1.0f);
    // The pause does not count. The lifetime starts at the bullet's first frame (frame 2): 4.75 s later it still
    // flies, 5 s later it is gone.
    RunFrames(18, kQuarter);
    EXPECT_NEAR(bullet->GetTransform().Position().z, kMuzzle.z + kBulletSpeed * 19 * kQuarter, 1e-3f);
    RunFrames(1, kQuarter);
    EXPECT_TRUE(bullet);
    RunFrames(1, kQuarter);
    EXPECT_FALSE(bullet);
}

TEST_F(PlayerShootingTest, EachNewBulletSetsTheDamageFromBoughtAndRunBonus) {
    StartProgress::_newDamage = 3.0f;
    PlayerBullet::_tempDamage = 2.0f;
    PlayerBullet::_damage = 0.0f;
    LoadWithCooldown(100.0f);
    PlaceTarget();
    RunFrames(2);
    EXPECT_FLOAT_EQ(PlayerBullet::_damage, 5.0f);
}

class BulletHitTest : public PlayerShootingTest {
protected:
    void SetUp() override {
        EnemySpawner::_waveNumber = 1;
        PlayerBullet::_tempDamage = 0.0f;
        GameOverMenu::_kills = 0;
        // One volley every half second; each bullet arrives within 0.2 s.
        LoadWithCooldown(0.5f);
    }
};

TEST_F(BulletHitTest, ABulletHurtsTheEnemyItEntersAndGoes) {
    struct Case {
        const char *templatePath;
        float damage;
    };
    // Three hits kill each: the melee enemy has 10 health, the boss of level 1 has 5000.
    const Case cases[] = {{"enemies/Fast", 4.0f}, {"enemies/Boss", 2000.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templatePath);
        GameOverMenu::_kills = 0;
        StartProgress::_newDamage = c.damage;
        const platform::ObjectRef enemy = SpawnEnemy(c.templatePath, {0.0f, kPlayerY, 4.0f});
        ASSERT_TRUE(enemy);
        for (int volley = 1; volley <= 2; ++volley) {
            RunSeconds(0.4f);
            EXPECT_TRUE(Bullets().empty()) << "a bullet that entered an enemy is removed";
            EXPECT_TRUE(enemy);
            RunSeconds(0.1f);
        }
        RunSeconds(0.4f);
        EXPECT_FALSE(enemy);
        EXPECT_EQ(GameOverMenu::_kills, 1);
        RunSeconds(1.0f);
    }
}

} // namespace
