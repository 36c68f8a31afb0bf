#pragma once
// A player made of code. It looks at the scene as a player looks at the screen (where enemies, pickups and buttons
// are) and acts only through the pointer events a finger would make: the joystick, the shop, the upgrade buttons,
// the play button and the results buttons. It never calls game code.

#include "app/EngineInput.h"
#include "platform/core/Engine.h"
#include "platform/core/Types.h"

#include <string>
#include <vector>

namespace platform {
class UiSystem;
class UiButton;
} // namespace platform

class Bot {
public:
    // The bot's presses go in through input, as a person's do; ui is only looked at.
    Bot(platform::Engine &engine, platform::UiSystem &ui, EngineInput &input);

    // Decides this frame's pointer events; call before each frame.
    void Act();
    // A press the bot made on a button, for the run record ("PlayButton", "NextButton", ...).
    const std::string &LastPressed() const { return _lastPressed; }
    // True once after a menu (shop, upgrade offer, results) came up: worth a screenshot before the bot answers it.
    bool TakeMenuAppeared() {
        const bool appeared = _menuAppeared;
        _menuAppeared = false;
        return appeared;
    }

private:
    enum class Screen { Play, Shop, Upgrade, Results, Other };
    Screen Look();
    bool PressButton(const char *targetClass, const char *const *operations, int count);
    void Steer();
    void LiftFinger();
    void Shop(double now);
    platform::Vec3 ChooseDirection(platform::Vec3 player) const;
    platform::Vec3 KiteBoss(platform::Vec3 player, platform::Vec3 boss) const;

    platform::Engine &_engine;
    platform::UiSystem &_ui;
    EngineInput &_input;
    std::vector<platform::UiButton *> _buttons;
    bool _fingerDown = false;
    platform::Vec2 _anchor{0.0f, 0.0f};
    // Where the finger was last moved to: a finger that stays put sends nothing, as a touch screen does.
    platform::Vec2 _fingerAt{0.0f, 0.0f};
    double _nextPressAt = 0.0;
    // Purchases tapped since the level was loaded: every load (a restart too) opens the shop again.
    int _shopTaps = 0;
    std::string _lastPressed;
    int _loadsSeen = -1;
    int _lastScreen = -1;
    bool _menuAppeared = false;
    platform::Vec3 _wander{1.0f, 0.0f, 0.0f};
};
