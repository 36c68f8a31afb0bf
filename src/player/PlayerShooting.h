#pragma once
// Fires a fan of bullets whenever auto-aim watches an enemy and the shot cooldown has run out.

#include "platform/core/Behaviour.h"

class PlayerRotation;

class PlayerShooting : public platform::Behaviour {
    GAME_CLASS(PlayerShooting, platform::Behaviour)
public:
    platform::TemplateRef bullet;
    // The muzzle: position and rotation of the volley.
    platform::ObjectRef shotTransform;
    platform::TemplateRef shootingSFX;

    // Bullets per volley; the bullet upgrade raises it up to 5.
    int _numberOfBullets = 1;
    // Seconds between volleys, shared by the shop and the attack-speed upgrade.
    static inline float timeToShoot = 0.0f;

    void OnFirstFrame() override;
    void OnFrame() override;
    platform::Result<void> CheckContent() const;

private:
    void Shot();

    platform::Ref<PlayerRotation> _playerRotation;
    float _shootTime = 0.0f;
    bool _isCooldown = false;
};
