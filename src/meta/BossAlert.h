#pragma once
// Tells the player the boss has come: a banner (with its sound) for a few seconds of game time when the boss first
// appears, and the boss's health as a bar over its head for as long as it lives. It only watches the boss.

#include "platform/core/Behaviour.h"
#include "platform/core/Types.h"

namespace platform {
class UiSlider;
}

class BossAlert : public platform::Behaviour {
    GAME_CLASS(BossAlert, platform::Behaviour)
public:
    // Hidden at load; shown when the boss appears.
    platform::ObjectRef banner;
    // Game seconds the banner stays.
    float bannerSeconds = 0.0f;
    // A world-space bar carrying a UiSlider; hidden while no boss lives.
    platform::ObjectRef bossBar;
    // Where the bar floats, from the boss's position.
    platform::Vec3 barOffset;
    // The main camera, which the bar faces the way of.
    platform::ObjectRef _camera;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnLateFrame() override;
    platform::Result<void> CheckContent() const;

private:
    platform::UiSlider *Slider() const;
    void ShowBar(bool shown) const;

    bool _bossSeen = false;
    float _bannerLeft = 0.0f;
};
