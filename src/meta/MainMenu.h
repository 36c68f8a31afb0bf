#pragma once
// The start level's one behaviour: forwards the player to the playable level reached, which the store remembers
// across launches.

#include "platform/core/Behaviour.h"

class MainMenu : public platform::Behaviour {
    GAME_CLASS(MainMenu, platform::Behaviour)
public:
    // The playable levels, played in the order 1, 2, 3, 1.
    static constexpr int kFirstPlayableLevel = 1;
    static constexpr int kLastPlayableLevel = 3;

    static constexpr int NextLevel(int level) { return level == kLastPlayableLevel ? kFirstPlayableLevel : level + 1; }
    static constexpr bool IsPlayableLevel(int level) {
        return level >= kFirstPlayableLevel && level <= kLastPlayableLevel;
    }

    void OnFirstFrame() override;
};
