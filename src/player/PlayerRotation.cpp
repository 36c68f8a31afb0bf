#include "player/PlayerRotation.h"

#include "enemies/Enemy.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "player/JoystickMovement.h"

#include <algorithm>
#include <cmath>
#include <limits>

using platform::Quat;
using platform::Vec3;

namespace {

const Vec3 kWorldUp(0.0f, 1.0f, 0.0f);
// Below this squared length the joystick gives no direction.
constexpr float kMinDirectionSquared = 9.9999994e-11f;
// Rotations whose dot product is closer to one than this count as equal.
constexpr float kSameRotationDot = 0.999999f;
constexpr float kDegreesPerRadian = 57.29578f;

float SquaredDistance(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

} // namespace

GAME_REGISTER(PlayerRotation) {
    c.OnePerObject();
    c.Field("joystickMovement", &PlayerRotation::joystickMovement);
    c.Field("shootDistance", &PlayerRotation::shootDistance, platform::kDistanceRange);
    c.Field("freeLookRotationSpeed", &PlayerRotation::freeLookRotationSpeed, platform::kTurnRange);
    c.Field("enemyLookRotationSpeed", &PlayerRotation::enemyLookRotationSpeed, platform::kTurnRange);
    c.Check(&PlayerRotation::CheckContent);
}

void PlayerRotation::OnFrame() {
    const Enemy *closest = FindClosestEnemy();
    if (closest && platform::Distance(GetTransform().Position(), closest->GetTransform().Position()) <= shootDistance) {
        LookAtEnemy(*closest);
        _isWatchingEnemy = true;
    } else {
        FreeLook();
        _isWatchingEnemy = false;
    }
}

Enemy *PlayerRotation::FindClosestEnemy() const {
    const Vec3 player = GetTransform().Position();
    // The crowd's packed rows answer at a fraction of the cost of visiting every enemy component; only enemies
    // exactly as near as each other need the scene's order, which decides between them.
    const EnemyCrowd *crowd = EnemyCrowd::Find(Context().GetScene());
    if (!crowd)
        return nullptr;
    if (const EnemyCrowd::Nearest nearest = crowd->NearestTo(player); !nearest.tied)
        return nearest.enemy;
    Enemy *best = nullptr;
    float bestSquared = std::numeric_limits<float>::infinity();
    Context().GetScene().ForEach<Enemy>([&](Enemy &enemy) {
        const float squared = SquaredDistance(enemy.GetTransform().Position(), player);
        if (squared < bestSquared) {
            best = &enemy;
            bestSquared = squared;
        }
    });
    return best;
}

void PlayerRotation::LookAtEnemy(const Enemy &enemy) {
    targetObject = &enemy.Object();
    platform::Transform &player = GetTransform();
    const Vec3 enemyPosition = enemy.GetTransform().Position();
    const Vec3 playerPosition = player.Position();
    const Vec3 direction(enemyPosition.x - playerPosition.x, 0.0f, enemyPosition.z - playerPosition.z);
    // An enemy straight above or below gives no direction to turn to; keep the facing rather than snap to +z.
    if (direction.x == 0.0f && direction.z == 0.0f)
        return;
    const Quat target = platform::LookRotation(direction, kWorldUp);
    const float factor = Context().GetTime().frameTime * enemyLookRotationSpeed;
    player.SetRotation(platform::Slerp(player.Rotation(), target, factor));
}

void PlayerRotation::FreeLook() {
    targetObject = platform::ObjectRef();
    const platform::Vec2 stick = joystickMovement->_joystickVector;
    if (glm::dot(stick, stick) < kMinDirectionSquared)
        return;
    platform::Transform &player = GetTransform();
    const Quat current = player.Rotation();
    const Quat target = platform::LookRotation(Vec3(stick.x, 0.0f, stick.y), kWorldUp);
    const float dot = std::fabs(glm::dot(current, target));
    if (dot > kSameRotationDot) {
        player.SetRotation(target);
        return;
    }
    const float angle = 2.0f * std::acos(std::min(dot, 1.0f)) * kDegreesPerRadian;
    const float maxTurn = freeLookRotationSpeed * Context().GetTime().frameTime;
    player.SetRotation(glm::slerp(current, target, std::min(1.0f, maxTurn / angle)));
}

platform::Result<void> PlayerRotation::CheckContent() const {
    if (!joystickMovement)
        return platform::Error{"joystickMovement: not set"};
    return platform::Success();
}
