#pragma once
// A player bullet: flies straight ahead, hurts the enemy whose collider it enters and goes, or goes after 5 s.

#include "platform/core/Behaviour.h"

class PlayerBullet : public platform::Behaviour {
    GAME_CLASS(PlayerBullet, platform::Behaviour)
public:
    // World units per second.
    float moveSpeed = 0.0f;

    // The damage every player bullet deals, and the part of it won during the current run.
    static inline float _damage = 0.0f;
    static inline float _tempDamage = 0.0f;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnTriggerContact(platform::Collider &other) override;
};
