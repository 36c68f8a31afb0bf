#pragma once
// The player character: moves along the joystick's direction in every physics step. Other behaviours find the
// player through the single active PlayerMovement.

#include "platform/core/Behaviour.h"

namespace platform {
class RigidBody;
class AnimationController;
} // namespace platform

class JoystickMovement;

class PlayerMovement : public platform::Behaviour {
    GAME_CLASS(PlayerMovement, platform::Behaviour)
public:
    platform::Ref<JoystickMovement> joystickMovement;
    // World units per second; the move-speed upgrade raises it during a run.
    float moveSpeed = 0.0f;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    platform::Result<void> CheckContent() const;

private:
    void PlayerAnimations();

    platform::Ref<platform::RigidBody> _rb;
    platform::Ref<platform::AnimationController> _animator;
};
