#pragma once
// On an effect object that is switched on to play it (the level-up glow): switches the object off again once its
// particle burst has played out, so that the next switch-on plays it again.

#include "platform/core/Behaviour.h"

class DeactivateWhenPlayed : public platform::Behaviour {
    GAME_CLASS(DeactivateWhenPlayed, platform::Behaviour)
public:
    void OnFrame() override;
    platform::Result<void> CheckContent() const;
};
