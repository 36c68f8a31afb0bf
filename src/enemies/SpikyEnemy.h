#pragma once
// The ranged enemy: chases and hits like the melee enemy, and fires an EnemyBullet on its own cooldown while the
// player is within shootDistance but out of melee reach.

#include "enemies/Enemy.h"

class SpikyEnemy : public Enemy {
    GAME_CLASS(SpikyEnemy, Enemy)
public:
    // Melee attack cooldown in seconds.
    float damageTimeToWait = 0.0f;
    // The EnemyBullet template a shot fires.
    platform::TemplateRef bullet;
    // Where a shot starts and which way it flies.
    platform::ObjectRef shotPosition;
    float shootDistance = 0.0f;
    // Shot cooldown in seconds.
    float timeToShoot = 1.0f;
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
    // The frame step of one row in the crowd's pass: the chase, a shot when in range, then the cooldowns.
    static void FrameStep(Member &row, const Pass &pass);
    void Attack();
    void LookAtPlayer(Member &row, const Pass &pass);
    void Shot();
    void Death();
    platform::Routine DamageMaterial();

    float _shootTime = 0.0f;
    bool _isCooldown = false;
};
