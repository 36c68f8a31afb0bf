// The ranged enemy's shooting band and cooldown, and its bullets' flight, hit and lifetime.

#include "enemies/SpikyEnemy.h"

#include "EnemyFixture.h"
#include "enemies/EnemyBullet.h"

namespace {

using platform::Vec3;

// The two damages differ so that Hits can count melee attacks apart from bullets.
constexpr float kMeleeDamage = 2.0f;
constexpr float kBulletDamage = 7.0f;

class SpikyEnemyTest : public EnemyFixture {
protected:
    static std::string Spiky(Vec3 at, std::string_view fields, float yaw = 0.0f) {
        return Place("enemies/Spiky", "SpikyEnemy", at, fields, yaw);
    }
};

TEST_F(SpikyEnemyTest, ShootsOnlyBeyondMeleeReachAndWithinShootDistance) {
    // The band runs from just beyond the melee reach of 1 up to and including 8. Standing still
    // keeps the three distances exact.
    const std::string standing = "\"moveSpeed\": 0, \"shootDistance\": 8";
    LoadArena({Spiky({8.0f, 0.0f, 0.0f}, standing), Spiky({0.0f, 0.0f, 8.01f}, standing),
               Spiky({-1.0f, 0.0f, 0.0f}, standing)});
    const std::vector<EnemyBullet *> bullets = All<EnemyBullet>();
    ASSERT_EQ(bullets.size(), 1u) << "at 8.0 it shoots; at 8.01 and at 1.0 it does not";
    // An x above 7 ties the bullet to the shooter at x 8; the other two stand at x 0 and -1.
    EXPECT_GT(bullets[0]->GetTransform().Position().x, 7.0f);
    EXPECT_EQ(Hits(kMeleeDamage), 1) << "at 1.0 it hits in melee instead";
}

TEST_F(SpikyEnemyTest, ABulletHitsThePlayerOnceAndGoes) {
    // Facing the player from 5 units: shots leave the way the muzzle faces, once a second.
    LoadArena({Spiky({0.0f, 0.0f, -5.0f}, "\"moveSpeed\": 0, \"shootDistance\": 8")});
    ASSERT_EQ(All<EnemyBullet>().size(), 1u);
    // At about 10 units per second the first bullet lands in roughly half a second, and the next
    // shot is not due until 1 s.
    RunSeconds(0.9f);
    EXPECT_FLOAT_EQ(PlayerHealthLeft(), kPlayerHealth - kBulletDamage);
    EXPECT_TRUE(All<EnemyBullet>().empty());
    // At 2.5 s in total the third bullet has landed and the fourth shot, due at about 3 s, has not
    // been fired.
    RunSeconds(1.6f);
    EXPECT_FLOAT_EQ(PlayerHealthLeft(), kPlayerHealth - 3.0f * kBulletDamage) << "shots at about 0, 1 and 2 s";
}

TEST_F(SpikyEnemyTest, AMissedBulletOutlivesItsShooterAndGoesAfterFiveSeconds) {
    // Turned away and not turning: the one shot flies away from the player.
    LoadArena({Spiky({0.0f, 0.0f, -5.0f},
                     "\"moveSpeed\": 0, \"rotationSpeed\": 0, \"shootDistance\": 8, "
                     "\"timeToShoot\": 100",
                     180.0f)});
    ASSERT_EQ(All<EnemyBullet>().size(), 1u);
    const Vec3 start = All<EnemyBullet>()[0]->GetTransform().Position();
    // Far above the 10 health of wave 1, so one hit kills.
    static_cast<SpikyEnemy &>(Single<Enemy>()).TakeDamage(100.0f);
    RunSeconds(1.0f);
    EXPECT_TRUE(All<Enemy>().empty());
    ASSERT_EQ(All<EnemyBullet>().size(), 1u) << "the shooter's death leaves its bullet flying";
    // Flown along -z for one second at 10 units per second; the 0.2 allows about one frame of
    // travel.
    EXPECT_NEAR(All<EnemyBullet>()[0]->GetTransform().Position().z, start.z - 10.0f, 0.2f);
    // Brings the flight to 4.8 s and the next wait to 5.1 s, bracketing the five-second lifetime.
    RunSeconds(3.8f);
    EXPECT_EQ(All<EnemyBullet>().size(), 1u);
    RunSeconds(0.3f);
    EXPECT_TRUE(All<EnemyBullet>().empty());
    EXPECT_FLOAT_EQ(PlayerHealthLeft(), kPlayerHealth);
}

} // namespace
