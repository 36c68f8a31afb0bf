#pragma once
// Auto-aim: turns the player towards the closest enemy in range, otherwise along the joystick (free look), and
// publishes whether, and at what, it is aiming.

#include "platform/core/Behaviour.h"

class Enemy;
class JoystickMovement;

class PlayerRotation : public platform::Behaviour {
    GAME_CLASS(PlayerRotation, platform::Behaviour)
public:
    platform::Ref<JoystickMovement> joystickMovement;
    float shootDistance = 0.0f;
    // Degrees per second.
    float freeLookRotationSpeed = 0.0f;
    // Rate of the interpolation towards an enemy, per second.
    float enemyLookRotationSpeed = 0.0f;

    // Rewritten every frame step: the enemy aimed at (none in free look) and whether one is.
    platform::ObjectRef targetObject;
    bool _isWatchingEnemy = false;

    void OnFrame() override;
    platform::Result<void> CheckContent() const;

private:
    Enemy *FindClosestEnemy() const;
    void LookAtEnemy(const Enemy &enemy);
    void FreeLook();
};
