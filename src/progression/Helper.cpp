#include "progression/Helper.h"

#include "enemies/DashEnemy.h"
#include "enemies/FastEnemy.h"
#include "enemies/SpikyEnemy.h"
#include "enemies/SplitEnemy.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/physics/Collider.h"
#include "player/PlayerMovement.h"
#include "player/PlayerRotation.h"

namespace {
// Without a target the companion stands still this close to the player.
constexpr float kFollowDistance = 2.0f;
} // namespace

GAME_REGISTER(Helper) {
    c.Field("moveSpeed", &Helper::moveSpeed);
    c.Field("damage", &Helper::damage);
    c.Field("damageTimeToWait", &Helper::damageTimeToWait);
    c.Field("rotationSpeed", &Helper::rotationSpeed);
    c.Check(&Helper::CheckContent);
}

void Helper::IncreaseDamage(float Damage) {
    damage += Damage;
}

void Helper::IncreaseScale(float Scale) {
    platform::Transform &transform = GetTransform();
    const platform::Vec3 scale = transform.LocalScale();
    transform.SetLocalScale(platform::Vec3(scale.x + Scale, scale.y + Scale, scale.z + Scale));
}

void Helper::OnFirstFrame() {
    const platform::Scene &scene = platform::Engine::Current().GetScene();
    _animator = Sibling<platform::AnimationController>();
    _playerMovement = scene.FindSingle<PlayerMovement>();
    _playerRotation = scene.FindSingle<PlayerRotation>();
    _damageWaitTime = damageTimeToWait;
}

void Helper::OnFrame() {
    // Once the run is over the player has no PlayerMovement and the companion stops where it is.
    if (const PlayerMovement *player = _playerMovement.Get()) {
        const PlayerRotation *aim = _playerRotation.Get();
        const platform::SceneObject *target = aim ? aim->targetObject.Get() : nullptr;
        if (!target) {
            const platform::Vec3 playerPosition = player->GetTransform().Position();
            const bool far = platform::Distance(GetTransform().Position(), playerPosition) > kFollowDistance;
            _animator->SetBool("isRunning", far);
            if (far)
                MoveTowards(playerPosition);
            LookAtPlayer();
        } else {
            _animator->SetBool("isRunning", true);
            MoveTowards(target->GetTransform().Position());
            LookAtEnemy(*target);
        }
    }

    if (_isDamageCooldown) {
        _damageWaitTime -= platform::Engine::Current().GetTime().frameTime;
        if (_damageWaitTime <= 0.0f) {
            _isDamageCooldown = false;
            _damageWaitTime = damageTimeToWait;
        }
    }
}

void Helper::MoveTowards(platform::Vec3 point) {
    platform::Transform &transform = GetTransform();
    const float step = moveSpeed * platform::Engine::Current().GetTime().frameTime;
    transform.SetPosition(platform::MoveTowards(transform.Position(), point, step));
}

void Helper::LookAtPlayer() {
    TurnTowards(_playerMovement->GetTransform().Position());
}

void Helper::LookAtEnemy(const platform::SceneObject &enemy) {
    TurnTowards(enemy.GetTransform().Position());
}

void Helper::TurnTowards(platform::Vec3 point) {
    platform::Transform &transform = GetTransform();
    const platform::Vec3 position = transform.Position();
    const platform::Vec3 direction(point.x - position.x, 0.0f, point.z - position.z);
    // Straight above or below gives no direction to turn to; keep the facing rather than snap to +z.
    if (direction.x == 0.0f && direction.z == 0.0f)
        return;
    const platform::Quat facing = platform::LookRotation(direction);
    const float t = platform::Engine::Current().GetTime().frameTime * rotationSpeed;
    transform.SetRotation(platform::Slerp(transform.Rotation(), facing, t));
}

template <typename EnemyKind> void Helper::BiteIfPresent(platform::SceneObject &touched) {
    EnemyKind *enemy = touched.Get<EnemyKind>();
    if (!enemy || _isDamageCooldown)
        return;
    _animator->SetTrigger("Attack");
    enemy->TakeDamage(damage);
    _isDamageCooldown = true;
}

void Helper::OnCollisionStay(platform::Collider &other) {
    // The boss carries none of these kinds and is never bitten.
    platform::SceneObject &touched = other.Object();
    BiteIfPresent<FastEnemy>(touched);
    BiteIfPresent<SplitEnemy>(touched);
    BiteIfPresent<DashEnemy>(touched);
    BiteIfPresent<SpikyEnemy>(touched);
}

platform::Result<void> Helper::CheckContent() const {
    if (!Sibling<platform::AnimationController>())
        return platform::Error{"moveSpeed: the companion needs an AnimationController (\"isRunning\", \"Attack\") on "
                               "its own object"};
    return platform::Success();
}
