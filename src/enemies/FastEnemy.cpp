/*
 * Ties the shared Enemy behaviour to this kind's numbers and reactions. OnFirstFrame hands
 * FrameStep to the set-up as the row's step, so the chase and cooldowns run from the crowd's table
 * rather than from an OnFrame here. Attack, LookAtPlayer, Death and DamageMaterial are passed to
 * the base as member pointers.
 */
#include "enemies/FastEnemy.h"

#include "platform/core/SceneObject.h"

namespace {
// The body renderer sits on child 0 of child 0.
constexpr int kBodyDepth = 2;
// Within this distance the enemy hits instead of moving.
constexpr float kAttackReach = 1.0f;
} // namespace

GAME_REGISTER(FastEnemy) {
    c.Field("damageTimeToWait", &FastEnemy::damageTimeToWait, platform::kSecondsRange);
    c.Field("increaseHealthValue", &FastEnemy::increaseHealthValue, platform::kAmountRange);
    c.Field("pushbackForce", &FastEnemy::pushbackForce, platform::kDistanceRange);
    c.Field("experienceTemplate", &FastEnemy::experienceTemplate);
    c.RoutineNamed("DamageMaterial", &FastEnemy::DamageMaterial);
    c.Check(&FastEnemy::CheckContent);
}

void FastEnemy::OnFirstFrame() {
    SetUpLifecycle(kBodyDepth, damageTimeToWait, kAttackReach, &FastEnemy::FrameStep);
    _health = HealthForWave(increaseHealthValue);
}

// Static, because the pass calls it through a plain function pointer; the row carries the enemy
// and its cooldown state.
void FastEnemy::FrameStep(Member &row, const Pass &pass) {
    Chase(row, pass, &FastEnemy::Attack, &FastEnemy::LookAtPlayer);
    CountDownCooldowns(row, pass);
}

void FastEnemy::TakeDamage(float damage) {
    TakeHit(damage, pushbackForce, &FastEnemy::Death, &FastEnemy::DamageMaterial);
}

void FastEnemy::Attack() {
    HitPlayer();
}

void FastEnemy::LookAtPlayer(Member &row, const Pass &pass) {
    TurnTowardsPlayer(row, pass);
}

void FastEnemy::Death() {
    CountKillAndDrop(experienceTemplate);
}

platform::Routine FastEnemy::DamageMaterial() {
    return FlashBody(kBodyDepth);
}

platform::Result<void> FastEnemy::CheckContent() const {
    // The set-up and the flash use the same depth, so a changed body hierarchy needs only
    // kBodyDepth changed.
    if (auto checked = CheckBody(kBodyDepth); !checked)
        return checked;
    return CheckTemplate(experienceTemplate, "experienceTemplate");
}
