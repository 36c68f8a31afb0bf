#pragma once
// The survival clock on the play screen: minutes and seconds of game time since the level was loaded. Time stands
// still while the game is paused (the shop, an upgrade offer), so the clock counts only time played. Its object
// carries the label.

#include "platform/core/Behaviour.h"

#include <string>

class RunClock : public platform::Behaviour {
    GAME_CLASS(RunClock, platform::Behaviour)
public:
    // Game seconds played in this level so far.
    float SurvivedSeconds() const;

    // "M:SS", whole seconds rounded down; minutes grow past 59 rather than wrap.
    static std::string Format(float seconds);

    void OnCreate() override;
    void OnFrame() override;
    platform::Result<void> CheckContent() const;

private:
    double _startTime = 0.0;
    // The whole second the label shows, so the text is rewritten once a second only.
    long _shownSeconds = -1;
};
