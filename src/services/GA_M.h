#pragma once
// Starts the game-analytics service when created and keeps its object for the rest of the app's life.

#include "platform/core/Behaviour.h"

class GA_M : public platform::Behaviour {
    GAME_CLASS(GA_M, platform::Behaviour)
public:
    void OnCreate() override;
};
