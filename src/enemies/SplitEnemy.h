#pragma once
// A melee enemy that splits at its first death into two smaller halves, itself and a copy; only the halves die.

#include "enemies/Enemy.h"

class SplitEnemy : public Enemy {
    GAME_CLASS(SplitEnemy, Enemy)
public:
    // Attack cooldown in seconds.
    float damageTimeToWait = 0.0f;
    // Health of each half, whatever the wave.
    float splitHealth = 0.0f;
    // Damage of one attack of a half.
    float splitDamage = 0.0f;
    // Health added per wave above wave 1, for the whole enemy only.
    float increaseHealthValue = 0.0f;
    float pushbackForce = 0.0f;
    platform::TemplateRef experienceTemplate;

    void TakeDamage(float takenDamage);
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
    void Split();
    void Death();
    platform::Routine DamageMaterial();

    // A half: the enemy that split or the copy the split made.
    bool _isDuplicate = false;
};
