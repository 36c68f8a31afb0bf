/*
 * Drives the player from the joystick's vector: the physics step moves the body, and the frame
 * step switches the running animation. Both read the vector afresh, so they follow whatever last
 * wrote it. OnFirstFrame must run before them, as it finds the body and the animator they use
 * untested.
 */
#include "player/PlayerMovement.h"

#include "platform/animation/AnimationController.h"
#include "platform/core/Engine.h"
#include "platform/physics/RigidBody.h"
#include "player/JoystickMovement.h"

namespace {
// Below this squared length the joystick gives no direction.
constexpr float kMinDirectionSquared = 9.9999994e-11f;
} // namespace

GAME_REGISTER(PlayerMovement) {
    c.OnePerObject();
    c.Field("joystickMovement", &PlayerMovement::joystickMovement);
    c.Field("moveSpeed", &PlayerMovement::moveSpeed, platform::kSpeedRange);
    c.Check(&PlayerMovement::CheckContent);
}

void PlayerMovement::OnFirstFrame() {
    _rb = Sibling<platform::RigidBody>();
    _animator = Sibling<platform::AnimationController>();
}

void PlayerMovement::OnFrame() {
    PlayerAnimations();
}

void PlayerMovement::PlayerAnimations() {
    const platform::Vec2 direction = joystickMovement->_joystickVector;
    // The vector is either of unit length or exactly zero, so the dot product is about 1 or 0 and
    // the threshold falls well between them.
    _animator->SetBool("IsRunning", glm::dot(direction, direction) >= kMinDirectionSquared);
}

void PlayerMovement::OnPhysicsStep() {
    const platform::Vec2 direction = joystickMovement->_joystickVector;
    const platform::Vec3 position = _rb->Position();
    const float stepTime = Context().GetTime().physicsStep;
    // The joystick's y steers along world z. At moveSpeed 5 and a step of 0.02 s, a direction of
    // (0.6, 0.8) moves the body 0.06 in x and 0.08 in z.
    const platform::Vec3 step = platform::Vec3(direction.x, _rb->Velocity().y, direction.y) * moveSpeed * stepTime;
    _rb->MoveToPosition(position + step);
}

platform::Result<void> PlayerMovement::CheckContent() const {
    if (!joystickMovement)
        return platform::Error{"joystickMovement: not set"};
    if (!Sibling<platform::RigidBody>())
        return platform::Error{"_rb: the player's object has no RigidBody to move"};
    if (!Sibling<platform::AnimationController>())
        return platform::Error{"_animator: the player's object has no AnimationController"};
    return platform::Success();
}
