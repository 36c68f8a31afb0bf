#include "enemies/EnemyBullet.h"

#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "player/PlayerHealth.h"

namespace {
// A bullet that misses is gone after this many seconds of game time.
constexpr float kBulletLifetime = 5.0f;
} // namespace

GAME_REGISTER(EnemyBullet) {
    c.OnePerObject();
    c.Field("moveSpeed", &EnemyBullet::moveSpeed, platform::kSpeedRange);
    c.Field("damage", &EnemyBullet::damage, platform::kAmountRange);
    c.Check(&EnemyBullet::CheckContent);
}

void EnemyBullet::OnFirstFrame() {
    Context().GetScene().RemoveAfter(Object(), kBulletLifetime);
}

void EnemyBullet::OnFrame() {
    platform::Transform &transform = GetTransform();
    const float frameTime = Context().GetTime().frameTime;
    transform.SetPosition(transform.Position() + transform.Forward() * moveSpeed * frameTime);
}

void EnemyBullet::OnTriggerContact(platform::Collider &other) {
    // A bullet that has already hit is spent, even if it touches the player again before it goes.
    if (Object().RemovalPending())
        return;
    PlayerHealth *health = other.Object().Get<PlayerHealth>();
    if (!health)
        return;
    health->TakeDamage(damage);
    Context().GetScene().Remove(Object());
}

platform::Result<void> EnemyBullet::CheckContent() const {
    const platform::Collider *collider = Sibling<platform::Collider>();
    if (!collider || !collider->isTrigger)
        return platform::Error{"damage: the bullet's object has no trigger collider to touch the player with"};
    return platform::Success();
}
