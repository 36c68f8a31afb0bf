#pragma once
// The plain melee enemy: runs straight at the player and hits it when close.

#include "enemies/Enemy.h"

class FastEnemy : public Enemy {
    GAME_CLASS(FastEnemy, Enemy)
public:
    // Attack cooldown in seconds.
    float damageTimeToWait = 0.0f;
    // Health added per wave above wave 1.
    float increaseHealthValue = 0.0f;
    float pushbackForce = 0.0f;
    platform::TemplateRef experienceTemplate;

    void TakeDamage(float damage);
    bool ReceiveHit(HitSource, float damage) override {
        TakeDamage(damage);
        return true;
    }

    void OnFirstFrame() override;
    platform::Result<void> CheckContent() const;

private:
    // The frame step of one row in the crowd's pass: the chase, then the cooldowns.
    static void FrameStep(Member &row, const Pass &pass);
    void Attack();
    void LookAtPlayer(Member &row, const Pass &pass);
    void Death();
    platform::Routine DamageMaterial();
};
