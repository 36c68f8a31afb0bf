/*
 * Runs an enemy that chases the player, then breaks off to dash at a fixed point. OnFirstFrame
 * hands FrameStep to the crowd's row, and FrameStep then decides each frame between the shared
 * chase and Dash. A dash latches through _startDash and _isDash, so once begun it goes on through
 * telegraph and run even if the player moves out of range. Hits, death and the damage flash are
 * passed on to the shared steps in Enemy.
 */
#include "enemies/DashEnemy.h"

#include "platform/animation/AnimationController.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/graphics/LineRenderer.h"

namespace {
// The body renderer sits on child 0 of child 0.
constexpr int kBodyDepth = 2;
// Within this distance the enemy hits instead of moving.
constexpr float kAttackReach = 1.0f;
// The telegraph line floats just above the ground under both ends.
constexpr float kLineLift = 0.1f;
// The dash has arrived once the squared distance to its target is below this (the float nearest to 1e-10).
constexpr float kArrivedSquared = 9.9999994e-11f;
} // namespace

GAME_REGISTER(DashEnemy) {
    c.Field("damageTimeToWait", &DashEnemy::damageTimeToWait, platform::kSecondsRange);
    c.Field("prepareToDashTimeToWait", &DashEnemy::prepareToDashTimeToWait, platform::kSecondsRange);
    c.Field("distanceToPlayerForDash", &DashEnemy::distanceToPlayerForDash, platform::kDistanceRange);
    c.Field("dashSpeed", &DashEnemy::dashSpeed, platform::kSpeedRange);
    c.Field("dashCooldownTimeToWait", &DashEnemy::dashCooldownTimeToWait, platform::kSecondsRange);
    c.Field("increaseHealthValue", &DashEnemy::increaseHealthValue, platform::kAmountRange);
    c.Field("pushbackForce", &DashEnemy::pushbackForce, platform::kDistanceRange);
    c.Field("experienceTemplate", &DashEnemy::experienceTemplate);
    c.RoutineNamed("DamageMaterial", &DashEnemy::DamageMaterial);
    c.Check(&DashEnemy::CheckContent);
}

// _defaultSpeed is saved here, before a dash can overwrite moveSpeed. The line gets two points
// because FrameStep writes indices 0 and 1.
void DashEnemy::OnFirstFrame() {
    SetUpLifecycle(kBodyDepth, damageTimeToWait, kAttackReach, &DashEnemy::FrameStep);
    _lineRenderer = Sibling<platform::LineRenderer>();
    _defaultSpeed = moveSpeed;
    _health = HealthForWave(increaseHealthValue);
    _prepareToDashWaitTime = prepareToDashTimeToWait;
    _dashCooldownWaitTime = dashCooldownTimeToWait;
    _lineRenderer->SetPositionCount(2);
}

void DashEnemy::FrameStep(Member &row, const Pass &pass) {
    DashEnemy &self = static_cast<DashEnemy &>(*row.enemy);
    if (PlayerExists(row, pass)) {
        const platform::Vec3 lift(0.0f, kLineLift, 0.0f);
        const platform::Transform &transform = row.object->GetTransform();
        platform::LineRenderer &line = self._line.Live(self._lineRenderer);
        // Both ends are written while the line is hidden too, so they are up to date when Dash
        // shows it later in the same step.
        line.SetPosition(0, transform.Position() + lift);
        line.SetPosition(1, pass.playerPosition + lift);
        // _isDash is still false in the step that starts a dash, so that step chases first; after
        // it there is neither chase nor melee hit until arrival.
        if (!self._isDash)
            Chase(row, pass, &DashEnemy::Attack, &DashEnemy::LookAtPlayer);
        if (!self._isDashCooldown &&
            platform::Distance(transform.Position(), pass.playerPosition) <= self.distanceToPlayerForDash)
            self._startDash = true;
        if (self._startDash)
            self.Dash(row, pass);
    }
    // The cooldowns run without a player too. They come after the dash, so one begun in this step
    // already loses this frame's time.
    CountDown(row._isDamageCooldown, row._damageWaitTime, row.damageTimeToWait, pass.frameTime);
    CountDown(self._isDashCooldown, self._dashCooldownWaitTime, self.dashCooldownTimeToWait, pass.frameTime);
    CountDown(row._isPushbackCooldown, row._pushbackWaitTime, _pushbackTimeToWait, pass.frameTime);
}

void DashEnemy::Dash(Member &row, const Pass &pass) {
    _isDash = true;
    platform::AnimationController *animator = Sibling<platform::AnimationController>();
    if (!_isDashTargetPointGenerated) {
        LookAtPlayer(row, pass);
        _line.Live(_lineRenderer).SetShown(true);
        animator->SetTrigger("Idle");
        animator->SetBool("isRunning", false);
        _prepareToDash = true;
        _prepareToDashWaitTime -= pass.frameTime;
        // With a telegraph of 0.5 s and frames of 0.25 s, the first step leaves 0.25 and returns;
        // the second reaches 0, fixes the target and starts to run in that same step.
        if (_prepareToDashWaitTime > 0.0f)
            return;
        dashTargetPoint = pass.playerPosition;
        _prepareToDashWaitTime = prepareToDashTimeToWait;
        _prepareToDash = false;
        _isDashTargetPointGenerated = true;
    }
    moveSpeed = dashSpeed;
    // The chase moves by the row's speed and the dash by the member, so both change together, here
    // and on arrival.
    row.moveSpeed = moveSpeed;
    _line.Live(_lineRenderer).SetShown(false);
    animator->SetBool("isRunning", true);
    platform::Transform &transform = row.object->GetTransform();
    transform.SetPosition(platform::MoveTowards(transform.Position(), dashTargetPoint, moveSpeed * pass.frameTime));
    _inDash = true;

    const platform::Vec3 left = transform.Position() - dashTargetPoint;
    if (glm::dot(left, left) < kArrivedSquared) {
        _inDash = false;
        // Without this reset the next dash would skip its telegraph and run to the old point.
        _isDashTargetPointGenerated = false;
        _isDash = false;
        moveSpeed = _defaultSpeed;
        row.moveSpeed = moveSpeed;
        _isDashCooldown = true;
        // FrameStep calls Dash whenever this is set, without looking at the cooldown, so it must
        // be cleared as the cooldown starts.
        _startDash = false;
    }
}

void DashEnemy::TakeDamage(float damage) {
    TakeHit(damage, pushbackForce, &DashEnemy::Death, &DashEnemy::DamageMaterial);
}

void DashEnemy::Attack() {
    HitPlayer();
}

void DashEnemy::LookAtPlayer(Member &row, const Pass &pass) {
    TurnTowardsPlayer(row, pass);
}

void DashEnemy::Death() {
    CountKillAndDrop(experienceTemplate);
}

platform::Routine DashEnemy::DamageMaterial() {
    return FlashBody(kBodyDepth);
}

platform::Result<void> DashEnemy::CheckContent() const {
    if (auto checked = CheckBody(kBodyDepth); !checked)
        return checked;
    const platform::LineRenderer *line = Sibling<platform::LineRenderer>();
    if (!line)
        return platform::Error{"_lineRenderer: the enemy's object needs a LineRenderer for the dash telegraph"};
    // Only a dash shows and hides the line: one shown from the start would stand there until the first dash.
    if (line->Enabled())
        return platform::Error{"_lineRenderer: must start hidden (\"enabled\": false); the dash shows it"};
    // Written as a negated comparison so that NaN is refused too.
    if (!(dashSpeed > 0.0f))
        return platform::Error{"dashSpeed: must be greater than 0, or the dash never reaches its target"};
    return CheckTemplate(experienceTemplate, "experienceTemplate");
}
