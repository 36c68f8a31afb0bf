#pragma once
// The player's fixture level (tests/data/player/levels/1.json) loaded headless, with what a player would see of it.

#include "platform/animation/AnimationController.h"
#include "platform/core/Math.h"
#include "platform/ui/UiRect.h"
#include "player/JoystickMovement.h"
#include "player/PlayerMovement.h"
#include "support/GameFixture.h"

class PlayerFixture : public GameFixture {
protected:
    // The joystick's rest centre on screen and the knob's reach from the touch point.
    static constexpr platform::Vec2 kRest{360.0f, 240.0f};
    static constexpr float kRadius = 50.0f;

    void LoadPlayerLevel(float frameTime = kFrame) {
        UseContentFrom(GAME_TEST_DATA "/player");
        LoadLevel(1, frameTime);
    }

    JoystickMovement &Joystick() { return *scene().FindSingle<JoystickMovement>(); }
    PlayerMovement &Player() { return *scene().FindSingle<PlayerMovement>(); }
    platform::Vec3 PlayerPosition() { return Player().GetTransform().Position(); }
    bool IsRunning() { return Player().Sibling<platform::AnimationController>()->GetBool("IsRunning"); }
    platform::Vec2 ScreenPositionOf(const platform::ObjectRef &element) {
        const platform::Vec3 p = element->Get<platform::UiRect>()->Position();
        return {p.x, p.y};
    }
    platform::Vec2 Knob() { return ScreenPositionOf(Joystick().joystick); }
    platform::Vec2 Ring() { return ScreenPositionOf(Joystick().joystickBackground); }
};
