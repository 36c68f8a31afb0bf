#pragma once
// A melee chaser that, once close, telegraphs a dash with a line to the player, dashes to where the player stood
// when the telegraph ended, then waits out a dash cooldown.

#include "enemies/Enemy.h"
#include "platform/core/KeptRef.h"

namespace platform {
class LineRenderer;
} // namespace platform

class DashEnemy : public Enemy {
    GAME_CLASS(DashEnemy, Enemy)
public:
    // Attack cooldown in seconds.
    float damageTimeToWait = 0.0f;
    // Length of the telegraph in seconds.
    float prepareToDashTimeToWait = 0.0f;
    // A dash starts when the player is at most this far.
    float distanceToPlayerForDash = 0.0f;
    // The point the current dash runs to; fixed at the end of the telegraph.
    platform::Vec3 dashTargetPoint{0.0f};
    float dashSpeed = 0.0f;
    float dashCooldownTimeToWait = 0.0f;
    float increaseHealthValue = 0.0f;
    float pushbackForce = 0.0f;
    platform::TemplateRef experienceTemplate;

    // True while the dash moves; the dash trail shows only then.
    bool _inDash = false;

    void TakeDamage(float damage);
    bool ReceiveHit(HitSource, float damage) override {
        TakeDamage(damage);
        return true;
    }

    void OnFirstFrame() override;
    platform::Result<void> CheckContent() const;

private:
    // The frame step of one row in the crowd's pass: the telegraph line, the chase outside a dash, the dash, then
    // the cooldowns.
    static void FrameStep(Member &row, const Pass &pass);
    void Attack();
    void LookAtPlayer(Member &row, const Pass &pass);
    void Dash(Member &row, const Pass &pass);
    void Death();
    platform::Routine DamageMaterial();

    float _prepareToDashWaitTime = 0.0f;
    float _defaultSpeed = 0.0f;
    float _dashCooldownWaitTime = 0.0f;
    platform::Ref<platform::LineRenderer> _lineRenderer;
    // *_lineRenderer, read every frame.
    platform::KeptRef<platform::LineRenderer> _line;
    bool _isDash = false;
    bool _prepareToDash = false;
    bool _isDashTargetPointGenerated = false;
    bool _isDashCooldown = false;
    bool _startDash = false;
};
