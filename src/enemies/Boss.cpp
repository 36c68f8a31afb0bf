/*
 * Runs the boss from its first frame to its death. OnFirstFrame hands FrameStep to the shared
 * lifecycle and sets health by level; each step then chases the player and counts down cooldowns.
 * Player bullets enter through ReceiveHit and go on to TakeDamage, which either flashes the body
 * or calls Death to update GameOverMenu's shared totals and start the win menu.
 */
#include "enemies/Boss.h"

#include "meta/GameOverMenu.h"
#include "meta/SaturatingInt.h"
#include "platform/core/Engine.h"

namespace {
// The body renderer sits on child 0, one level down.
constexpr int kBodyDepth = 1;
// The boss hits from farther away than the ordinary kinds.
constexpr float kAttackReach = 2.0f;
// Health of the boss in the playable levels 1, 2 and 3.
constexpr float kLevel1Health = 5000.0f;
constexpr float kLevel2Health = 7500.0f;
constexpr float kLevel3Health = 10000.0f;
} // namespace

GAME_REGISTER(Boss) {
    c.Field("damageTimeToWait", &Boss::damageTimeToWait, platform::kSecondsRange);
    c.Field("pushbackForce", &Boss::pushbackForce, platform::kDistanceRange);
    c.Field("receivedMoney", &Boss::receivedMoney, platform::kAmountRange);
    c.RoutineNamed("DamageMaterial", &Boss::DamageMaterial);
    c.Check(&Boss::CheckContent);
}

void Boss::OnFirstFrame() {
    SetUpLifecycle(kBodyDepth, damageTimeToWait, kAttackReach, &Boss::FrameStep);
    // Any other level keeps the maxHealth it already had; _health is copied after the switch, so
    // it starts full either way.
    switch (Context().LevelIndex()) {
    case 1:
        maxHealth = kLevel1Health;
        break;
    case 2:
        maxHealth = kLevel2Health;
        break;
    case 3:
        maxHealth = kLevel3Health;
        break;
    default:
        break;
    }
    _health = maxHealth;
}

void Boss::FrameStep(Member &row, const Pass &pass) {
    Chase(row, pass, &Boss::Attack, &Boss::LookAtPlayer);
    CountDownCooldowns(row, pass);
}

void Boss::TakeDamage(float damage) {
    _health -= damage;
    PushbackIfReady(pushbackForce);
    // Exactly 0 counts as dead: 5000 damage in level 1 ends the boss at once.
    if (_health <= 0.0f) {
        SpawnHere(deathVFX);
        Death();
    } else {
        StartRoutine(DamageMaterial());
        SpawnHere(damageVFX);
    }
}

bool Boss::ReceiveHit(HitSource source, float damage) {
    if (source != HitSource::PlayerBullet)
        return false;
    TakeDamage(damage);
    return true;
}

void Boss::Attack() {
    HitPlayer();
}

void Boss::LookAtPlayer(Member &row, const Pass &pass) {
    TurnTowardsPlayer(row, pass);
}

void Boss::Death() {
    // A second call adds no kill or money and starts no second win menu.
    if (_runOnce)
        return;
    GameOverMenu::_kills = AddSaturated(GameOverMenu::_kills, 1);
    // Pays one more than receivedMoney: 50 adds 51 while below the limit.
    GameOverMenu::_money = AddSaturated(GameOverMenu::_money, AddSaturated(receivedMoney, 1));
    _runOnce = true;
    platform::Scene &scene = Context().GetScene();
    // The routine belongs to the menu, as the boss is removed right after.
    if (GameOverMenu *menu = scene.FindSingle<GameOverMenu>())
        menu->StartRoutine("EnableWinMenu");
    scene.Remove(Object());
}

platform::Routine Boss::DamageMaterial() {
    return FlashBody(kBodyDepth);
}

platform::Result<void> Boss::CheckContent() const {
    return CheckBody(kBodyDepth);
}
