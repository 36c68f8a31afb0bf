/*
 * One class plays both the whole enemy and its halves, told apart by _isDuplicate. A whole enemy
 * whose health runs out goes through Split, which turns it into a half in place and spawns the
 * other; a half goes to Death. The original takes its half values in Split, while the copy takes
 * them in its own OnFirstFrame.
 */
#include "enemies/SplitEnemy.h"

#include "platform/core/Engine.h"
#include "platform/graphics/BodyRenderer.h"

namespace {
// The body renderer sits on child 0 of child 0.
constexpr int kBodyDepth = 2;
// Within this distance the enemy hits instead of moving.
constexpr float kAttackReach = 1.0f;
// Each half is this much smaller than the whole enemy on every axis.
constexpr float kHalfScaleDivisor = 1.5f;
} // namespace

GAME_REGISTER(SplitEnemy) {
    c.Field("damageTimeToWait", &SplitEnemy::damageTimeToWait, platform::kSecondsRange);
    c.Field("splitHealth", &SplitEnemy::splitHealth, platform::kAmountRange);
    c.Field("splitDamage", &SplitEnemy::splitDamage, platform::kAmountRange);
    c.Field("increaseHealthValue", &SplitEnemy::increaseHealthValue, platform::kAmountRange);
    c.Field("pushbackForce", &SplitEnemy::pushbackForce, platform::kDistanceRange);
    c.Field("experienceTemplate", &SplitEnemy::experienceTemplate);
    c.RoutineNamed("DamageMaterial", &SplitEnemy::DamageMaterial);
    c.Check(&SplitEnemy::CheckContent);
}

namespace {
void Shrink(platform::Transform &transform) {
    transform.SetLocalScale(transform.LocalScale() / kHalfScaleDivisor);
}
} // namespace

void SplitEnemy::OnFirstFrame() {
    SetUpLifecycle(kBodyDepth, damageTimeToWait, kAttackReach, &SplitEnemy::FrameStep);
    // Split marks the copy after Spawn returns, so this relies on the first-frame set-up running
    // later than that.
    if (_isDuplicate) {
        _health = splitHealth;
        damage = splitDamage;
        Shrink(GetTransform());
    } else {
        _health = HealthForWave(increaseHealthValue);
    }
}

void SplitEnemy::FrameStep(Member &row, const Pass &pass) {
    Chase(row, pass, &SplitEnemy::Attack, &SplitEnemy::LookAtPlayer);
    CountDownCooldowns(row, pass);
}

void SplitEnemy::TakeDamage(float takenDamage) {
    if (IsGone())
        return;
    _health -= takenDamage;
    PushbackIfReady(pushbackForce);
    // The death effect serves both a split and a real death; a hit survived swaps it for the
    // damage effect.
    const platform::TemplateRef *effect = &deathVFX;
    if (_health > 0.0f) {
        // Only a whole enemy flashes; a half shows the effect alone.
        if (!_isDuplicate)
            StartRoutine(DamageMaterial());
        effect = &damageVFX;
    } else if (_isDuplicate) {
        Death();
    } else {
        // Split overwrites the health, so excess damage is lost: a hit of 20 on 5 health leaves
        // both halves with full splitHealth.
        Split();
        _isDuplicate = true;
    }
    SpawnHere(*effect);
}

void SplitEnemy::Split() {
    platform::Transform &transform = GetTransform();
    // Spawned before this enemy shrinks, since the copy shrinks itself later. A copy taken
    // afterwards could be divided twice, to 1 / 1.5 / 1.5 = 0.44 of its size instead of 0.67.
    platform::SceneObject &copy = Context().GetScene().Spawn(Object(), transform.Position(), transform.Rotation());
    SplitEnemy *half = copy.Get<SplitEnemy>();
    // A split during a damage flash must not hand the flash colour on to the copy.
    half->Body(kBodyDepth)->SetMaterial(defaultMaterial);
    _health = splitHealth;
    damage = splitDamage;
    Shrink(transform);
    half->_isDuplicate = true;
}

void SplitEnemy::Attack() {
    HitPlayer();
}

void SplitEnemy::LookAtPlayer(Member &row, const Pass &pass) {
    TurnTowardsPlayer(row, pass);
}

void SplitEnemy::Death() {
    CountKillAndDrop(experienceTemplate);
}

platform::Routine SplitEnemy::DamageMaterial() {
    return FlashBody(kBodyDepth);
}

platform::Result<void> SplitEnemy::CheckContent() const {
    if (auto checked = CheckBody(kBodyDepth); !checked)
        return checked;
    if (!(splitHealth > 0.0f))
        return platform::Error{"splitHealth: must be greater than 0, or a half dies at its first hit"};
    return CheckTemplate(experienceTemplate, "experienceTemplate");
}
