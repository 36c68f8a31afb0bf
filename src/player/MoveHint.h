#pragma once
// The first run's lesson: "Drag anywhere to move" with a hand swaying over the joystick, shown until the player
// first steers. The store keeps that it happened, so the hint never shows again; nothing else is stored.

#include "platform/core/Behaviour.h"
#include "platform/core/Types.h"

namespace platform {
class UiRect;
}

class JoystickMovement;

class MoveHint : public platform::Behaviour {
    GAME_CLASS(MoveHint, platform::Behaviour)
public:
    static constexpr const char *kShownKey = "MoveHintShown";

    platform::Ref<JoystickMovement> joystickMovement;
    // The hint's text and hand; inactive at load, shown on the first run until the first drag.
    platform::ObjectRef hint;
    // The hand, swayed side to side about where it rests.
    platform::Ref<platform::UiRect> hand;
    // Reference units each way, and game seconds of one sway there and back.
    float swayDistance = 0.0f;
    float swaySeconds = 1.0f;

    bool IsShown() const { return _isShown; }

    void OnFirstFrame() override;
    void OnFrame() override;
    platform::Result<void> CheckContent() const;

private:
    bool _isShown = false;
    float _swayTime = 0.0f;
    platform::Vec2 _handRest{0.0f, 0.0f};
};
