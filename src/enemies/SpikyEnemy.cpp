/*
 * Adds a shot with its own cooldown to the shared chase and melee attack. FrameStep chases first,
 * then decides on a shot from the distance left after the move, then counts down both cooldowns.
 * The melee cooldown lives in the crowd's row, while the shot's lives in this object as
 * _isCooldown and _shootTime.
 */
#include "enemies/SpikyEnemy.h"

#include "enemies/EnemyBullet.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace {
// The body renderer sits on child 0, one level down.
constexpr int kBodyDepth = 1;
// Within this distance the enemy hits instead of moving, and never shoots.
constexpr float kAttackReach = 1.0f;
} // namespace

GAME_REGISTER(SpikyEnemy) {
    c.Field("damageTimeToWait", &SpikyEnemy::damageTimeToWait, platform::kSecondsRange);
    c.Field("bullet", &SpikyEnemy::bullet);
    c.Field("shotPosition", &SpikyEnemy::shotPosition);
    c.Field("shootDistance", &SpikyEnemy::shootDistance, platform::kDistanceRange);
    c.Field("timeToShoot", &SpikyEnemy::timeToShoot, platform::kSecondsRange);
    c.Field("increaseHealthValue", &SpikyEnemy::increaseHealthValue, platform::kAmountRange);
    c.Field("pushbackForce", &SpikyEnemy::pushbackForce, platform::kDistanceRange);
    c.Field("experienceTemplate", &SpikyEnemy::experienceTemplate);
    c.RoutineNamed("DamageMaterial", &SpikyEnemy::DamageMaterial);
    c.Check(&SpikyEnemy::CheckContent);
}

void SpikyEnemy::OnFirstFrame() {
    SetUpLifecycle(kBodyDepth, damageTimeToWait, kAttackReach, &SpikyEnemy::FrameStep);
    _health = HealthForWave(increaseHealthValue);
    // Only the timer is filled; _isCooldown starts false, so the first shot needs no wait.
    _shootTime = timeToShoot;
}

void SpikyEnemy::FrameStep(Member &row, const Pass &pass) {
    // The cast holds because OnFirstFrame gives this step only to a SpikyEnemy's own row.
    SpikyEnemy &self = static_cast<SpikyEnemy &>(*row.enemy);
    if (Chase(row, pass, &SpikyEnemy::Attack, &SpikyEnemy::LookAtPlayer)) {
        // Measured again: this frame's move has brought the enemy closer.
        const float distance = platform::Distance(row.object->GetTransform().Position(), pass.playerPosition);
        // With shootDistance 8, a player at 5 is shot at, one at 8.5 is too far, and one at
        // exactly 1 is left to the melee attack.
        if (distance <= self.shootDistance && distance > kAttackReach && !self._isCooldown) {
            self.Shot();
            self._isCooldown = true;
        }
    }
    // Runs whether or not the chase went ahead, so the shot cooldown doesn't depend on being in
    // range.
    CountDown(self._isCooldown, self._shootTime, self.timeToShoot, pass.frameTime);
    CountDownCooldowns(row, pass);
}

void SpikyEnemy::TakeDamage(float damage) {
    TakeHit(damage, pushbackForce, &SpikyEnemy::Death, &SpikyEnemy::DamageMaterial);
}

void SpikyEnemy::Attack() {
    HitPlayer();
}

void SpikyEnemy::Shot() {
    const platform::Transform &muzzle = shotPosition->GetTransform();
    Context().GetScene().Spawn(*bullet.root, muzzle.Position(), muzzle.Rotation());
}

void SpikyEnemy::LookAtPlayer(Member &row, const Pass &pass) {
    TurnTowardsPlayer(row, pass);
}

void SpikyEnemy::Death() {
    CountKillAndDrop(experienceTemplate);
}

platform::Routine SpikyEnemy::DamageMaterial() {
    return FlashBody(kBodyDepth);
}

platform::Result<void> SpikyEnemy::CheckContent() const {
    if (auto checked = CheckBody(kBodyDepth); !checked)
        return checked;
    if (auto checked = CheckTemplate(bullet, "bullet"); !checked)
        return checked;
    // Reads through bullet.root, so it must follow the check that the template is set.
    if (!bullet.root->Get<EnemyBullet>())
        return platform::Error{"bullet: the template has no EnemyBullet to fly"};
    // Shot takes its position and rotation from this object without testing it.
    if (!shotPosition)
        return platform::Error{"shotPosition: not set"};
    return CheckTemplate(experienceTemplate, "experienceTemplate");
}
