#pragma once
// The dinosaur companion: follows the player, charges the enemy the player aims at and bites the ordinary enemies
// it touches, once per bite cooldown; each bite plays the SoundSource beside it, if any.

#include "platform/core/Behaviour.h"
#include "platform/core/Types.h"

namespace platform {
class AnimationController;
}

class PlayerMovement;
class PlayerRotation;

class Helper : public platform::Behaviour {
    GAME_CLASS(Helper, platform::Behaviour)
public:
    // World units per second.
    float moveSpeed = 0.0f;
    // Health one bite takes; raised by IncreaseDamage.
    float damage = 0.0f;
    // Seconds between bites.
    float damageTimeToWait = 0.0f;
    // Per-second factor of the turn towards what it faces.
    float rotationSpeed = 0.0f;

    void IncreaseDamage(float Damage);
    void IncreaseScale(float Scale);

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnCollisionStay(platform::Collider &other) override;
    platform::Result<void> CheckContent() const;

private:
    void LookAtPlayer();
    void LookAtEnemy(const platform::SceneObject &enemy);
    void TurnTowards(platform::Vec3 point);
    void MoveTowards(platform::Vec3 point);

    float _damageWaitTime = 0.0f;
    bool _isDamageCooldown = false;
    platform::Ref<platform::AnimationController> _animator;
    platform::Ref<PlayerMovement> _playerMovement;
    platform::Ref<PlayerRotation> _playerRotation;
};
