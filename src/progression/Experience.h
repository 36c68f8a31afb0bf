#pragma once
// An experience pickup: homes in on the player from wherever it lies and, on touching the player, adds its
// experience to the run's progress and plays the SoundSource beside it, if any.

#include "platform/core/Behaviour.h"

class PlayerMovement;

class Experience : public platform::Behaviour {
    GAME_CLASS(Experience, platform::Behaviour)
public:
    int experience = 0;
    // World units per second.
    float moveSpeed = 0.0f;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnTriggerContact(platform::Collider &other) override;

private:
    platform::Ref<PlayerMovement> _playerMovement;
};
