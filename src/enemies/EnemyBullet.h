#pragma once
// The ranged enemy's projectile: flies straight ahead, hurts the player on contact and goes, or goes after 5 s.

#include "platform/core/Behaviour.h"

class EnemyBullet : public platform::Behaviour {
    GAME_CLASS(EnemyBullet, platform::Behaviour)
public:
    // World units per second.
    float moveSpeed = 0.0f;
    // Health one bullet takes from the player.
    float damage = 0.0f;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnTriggerContact(platform::Collider &other) override;
    platform::Result<void> CheckContent() const;
};
