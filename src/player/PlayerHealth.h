#pragma once
// The player's health: takes the hits (each one heard through the SoundSource beside it, if any), keeps the health
// bar up to date and starts the lose sequence once.

#include "platform/core/Behaviour.h"

class PlayerHealth : public platform::Behaviour {
    GAME_CLASS(PlayerHealth, platform::Behaviour)
public:
    // Current health, shared so the shop and the health upgrade can set it; may go below zero.
    static inline float health = 0.0f;
    // The health a full bar stands for; set at set-up, raised by the health upgrade.
    float maxHealth = 0.0f;

    void TakeDamage(float damage);

    void OnFirstFrame() override;

private:
    void Death();
    void ShowHealthOnBar() const;

    bool _runOnce = false;
};
