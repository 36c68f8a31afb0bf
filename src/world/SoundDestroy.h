#pragma once
// On one-shot sound templates: the spawned copy removes itself after 5 s of game time.

#include "platform/core/Behaviour.h"

class SoundDestroy : public platform::Behaviour {
    GAME_CLASS(SoundDestroy, platform::Behaviour)
public:
    void OnFirstFrame() override;
};
