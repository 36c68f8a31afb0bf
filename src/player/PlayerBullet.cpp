#include "player/PlayerBullet.h"

#include "enemies/Boss.h"
#include "enemies/DashEnemy.h"
#include "enemies/FastEnemy.h"
#include "enemies/SpikyEnemy.h"
#include "enemies/SplitEnemy.h"
#include "meta/StartProgress.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"

namespace {
constexpr float kBulletLifetime = 5.0f;
}

GAME_REGISTER(PlayerBullet) {
    c.Field("moveSpeed", &PlayerBullet::moveSpeed);
}

void PlayerBullet::OnFirstFrame() {
    _damage = StartProgress::_newDamage + _tempDamage;
    platform::Engine::Current().GetScene().RemoveAfter(Object(), kBulletLifetime);
}

void PlayerBullet::OnFrame() {
    platform::Transform &transform = GetTransform();
    const float frameTime = platform::Engine::Current().GetTime().frameTime;
    transform.SetPosition(transform.Position() + transform.Forward() * moveSpeed * frameTime);
}

void PlayerBullet::OnTriggerContact(platform::Collider &other) {
    platform::SceneObject &struck = other.Object();
    HitIfPresent<FastEnemy>(struck);
    HitIfPresent<SplitEnemy>(struck);
    HitIfPresent<DashEnemy>(struck);
    HitIfPresent<SpikyEnemy>(struck);
    HitIfPresent<Boss>(struck);
}

template <typename EnemyKind> void PlayerBullet::HitIfPresent(platform::SceneObject &struck) {
    if (EnemyKind *enemy = struck.Get<EnemyKind>()) {
        enemy->TakeDamage(_damage);
        platform::Engine::Current().GetScene().Remove(Object());
    }
}
