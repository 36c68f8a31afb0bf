/*
 * Moves the bullet along its own forward direction every frame and, on touching an enemy that
 * accepts the hit, shows the damage and removes the bullet. A timed removal set in the first frame
 * ends those that hit nothing.
 */
#include "player/PlayerBullet.h"

#include "enemies/Enemy.h"
#include "meta/StartProgress.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "world/DamageNumbers.h"

namespace {
constexpr float kBulletLifetime = 5.0f;
}

GAME_REGISTER(PlayerBullet) {
    c.OnePerObject();
    c.Field("moveSpeed", &PlayerBullet::moveSpeed, platform::kSpeedRange);
}

void PlayerBullet::OnFirstFrame() {
    // _damage is shared, so each new bullet also refreshes what those already in flight deal.
    _damage = StartProgress::_newDamage + _tempDamage;
    Context().GetScene().RemoveAfter(Object(), kBulletLifetime);
}

void PlayerBullet::OnFrame() {
    platform::Transform &transform = GetTransform();
    const float frameTime = Context().GetTime().frameTime;
    transform.SetPosition(transform.Position() + transform.Forward() * moveSpeed * frameTime);
}

void PlayerBullet::OnTriggerContact(platform::Collider &other) {
    Enemy *enemy = other.Object().Get<Enemy>();
    if (!enemy)
        return;
    // Read before the hit: a death may spawn other objects.
    const platform::Vec3 struck = enemy->GetTransform().Position();
    // When the hit isn't taken, the bullet flies on and no number appears.
    if (!enemy->ReceiveHit(Enemy::HitSource::PlayerBullet, _damage))
        return;
    DamageNumbers::ShowHit(Context().GetScene(), struck, _damage);
    Context().GetScene().Remove(Object());
}
