// The one entry through which bullets, meteors and the companion hurt an enemy of any kind.

#include "EnemyFixture.h"

namespace {

using HitSource = Enemy::HitSource;

class EnemyHitTest : public EnemyFixture {};

// A small hit through the entry lands on the kind's own TakeDamage (its damage effect shows), except where the
// source passes the kind by: only the player's bullets reach the boss.
TEST_F(EnemyHitTest, EveryKindTakesTheHitsItsSourceDeals) {
    struct Case {
        const char *templ;
        const char *className;
        HitSource source;
        bool hurt;
    };
    const Case cases[] = {
        {"enemies/Fast", "FastEnemy", HitSource::PlayerBullet, true},
        {"enemies/Split", "SplitEnemy", HitSource::PlayerBullet, true},
        {"enemies/Dash", "DashEnemy", HitSource::PlayerBullet, true},
        {"enemies/Spiky", "SpikyEnemy", HitSource::PlayerBullet, true},
        {"enemies/Boss", "Boss", HitSource::PlayerBullet, true},
        {"enemies/Fast", "FastEnemy", HitSource::Meteor, true},
        {"enemies/Spiky", "SpikyEnemy", HitSource::CompanionBite, true},
        {"enemies/Boss", "Boss", HitSource::Meteor, false},
        {"enemies/Boss", "Boss", HitSource::CompanionBite, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.className) + " source " + std::to_string(static_cast<int>(c.source)));
        LoadArena({Place(c.templ, c.className, {0.0f, 0.0f, -10.0f}, "\"moveSpeed\": 0")});
        Enemy &enemy = Single<Enemy>();
        ASSERT_EQ(enemy.Reflected().Name(), c.className);
        EXPECT_EQ(enemy.ReceiveHit(c.source, 1.0f), c.hurt);
        EXPECT_EQ(Count("Damage"), c.hurt ? 1 : 0);
    }
}

} // namespace
