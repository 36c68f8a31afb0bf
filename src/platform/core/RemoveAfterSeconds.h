#pragma once
// Removes its object after a number of seconds of game time (effects, short-lived props).

#include "platform/core/Behaviour.h"

namespace platform {

class RemoveAfterSeconds : public Behaviour {
    GAME_CLASS(RemoveAfterSeconds, Behaviour)
public:
    float seconds = 1.0f;
    void OnFirstFrame() override;
};

} // namespace platform
