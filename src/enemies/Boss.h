#pragma once
// The enemy that ends a level: health by level index, a longer reach, hurt only by the player's bullets, and its
// death wins the level.

#include "enemies/Enemy.h"

class Boss : public Enemy {
    GAME_CLASS(Boss, Enemy)
public:
    // Attack cooldown in seconds.
    float damageTimeToWait = 0.0f;
    float pushbackForce = 0.0f;
    // Run money on top of the one unit every kill brings.
    int receivedMoney = 0;

    void TakeDamage(float damage);
    // The health it has left, for the bar shown over it.
    float CurrentHealth() const { return _health; }
    // Only the player's bullets reach it.
    bool ReceiveHit(HitSource source, float damage) override;

    void OnFirstFrame() override;
    platform::Result<void> CheckContent() const;

private:
    // The frame step of one row in the crowd's pass: the chase, then the cooldowns.
    static void FrameStep(Member &row, const Pass &pass);
    void Attack();
    void LookAtPlayer(Member &row, const Pass &pass);
    void Death();
    platform::Routine DamageMaterial();

    bool _runOnce = false;
};
