#pragma once
// A pulse of the phone's motor on a scene object: once when the object first starts acting, if playOnSpawn is set
// (an effect spawned at a level-up), and whenever Pulse() is called (the hero's hurt). minInterval (seconds) drops
// a pulse that comes sooner than that after the motor's last start. With no vibration on the engine, nothing.

#include "platform/core/Component.h"

namespace platform {

class VibrationPulse : public Component {
    GAME_CLASS(VibrationPulse, Component)
public:
    int milliseconds = 40;
    float minInterval = 0.0f;
    bool playOnSpawn = true;

    void Pulse() const;

protected:
    void OnActivated() override;

private:
    bool _started = false;
};

} // namespace platform
