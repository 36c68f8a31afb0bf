/*
 * Moves a companion each frame, towards the object PlayerRotation aims at or else after the
 * player, and lets it bite enemies on contact. OnFrame handles movement, facing and the running
 * animation, then counts down the bite cooldown; OnCollisionStay deals the damage and starts that
 * cooldown, so _isDamageCooldown links the two. The player and its aim are looked up once on the
 * first frame, and the references are tested again on each frame. PlayerProgress strengthens the
 * companion through IncreaseDamage and IncreaseScale.
 */
#include "progression/Helper.h"

#include "enemies/Enemy.h"
#include "platform/animation/AnimationController.h"
#include "platform/audio/SoundSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/physics/Collider.h"
#include "player/PlayerMovement.h"
#include "player/PlayerRotation.h"
#include "world/DamageNumbers.h"

namespace {
// Without a target the companion stands still this close to the player.
constexpr float kFollowDistance = 2.0f;
} // namespace

GAME_REGISTER(Helper) {
    c.OnePerObject();
    c.Field("moveSpeed", &Helper::moveSpeed, platform::kSpeedRange);
    c.Field("damage", &Helper::damage, platform::kAmountRange);
    c.Field("damageTimeToWait", &Helper::damageTimeToWait, platform::kSecondsRange);
    c.Field("rotationSpeed", &Helper::rotationSpeed, platform::kTurnRange);
    c.Check(&Helper::CheckContent);
}

void Helper::IncreaseDamage(float Damage) {
    damage += Damage;
}

// Adds to each axis instead of multiplying, so repeated calls grow it by equal steps: 1.0 with a
// Scale of 0.2 goes to 1.2, then 1.4.
void Helper::IncreaseScale(float Scale) {
    platform::Transform &transform = GetTransform();
    const platform::Vec3 scale = transform.LocalScale();
    transform.SetLocalScale(platform::Vec3(scale.x + Scale, scale.y + Scale, scale.z + Scale));
}

void Helper::OnFirstFrame() {
    const platform::Scene &scene = Context().GetScene();
    _animator = Sibling<platform::AnimationController>();
    _playerMovement = scene.FindSingle<PlayerMovement>();
    _playerRotation = scene.FindSingle<PlayerRotation>();
    // Loaded before the first bite, because OnFrame only counts this down and reloads it when a
    // cooldown ends.
    _damageWaitTime = damageTimeToWait;
}

void Helper::OnFrame() {
    // Once the run is over the player has no PlayerMovement and the companion stops where it is.
    if (const PlayerMovement *player = _playerMovement.Get()) {
        const PlayerRotation *aim = _playerRotation.Get();
        const platform::SceneObject *target = aim ? aim->targetObject.Get() : nullptr;
        if (!target) {
            const platform::Vec3 playerPosition = player->GetTransform().Position();
            // The test is strict: at 2.5 units it runs, at exactly 2.0 it stands.
            const bool far = platform::Distance(GetTransform().Position(), playerPosition) > kFollowDistance;
            _animator->SetBool("isRunning", far);
            if (far)
                MoveTowards(playerPosition);
            LookAtPlayer();
        } else {
            // There is no stopping distance here, since a bite needs contact.
            _animator->SetBool("isRunning", true);
            MoveTowards(target->GetTransform().Position());
            LookAtEnemy(*target);
        }
    }

    // Kept outside the player test, so a running cooldown still ends after the player is gone.
    if (_isDamageCooldown) {
        _damageWaitTime -= Context().GetTime().frameTime;
        if (_damageWaitTime <= 0.0f) {
            _isDamageCooldown = false;
            _damageWaitTime = damageTimeToWait;
        }
    }
}

void Helper::MoveTowards(platform::Vec3 point) {
    platform::Transform &transform = GetTransform();
    const float step = moveSpeed * Context().GetTime().frameTime;
    transform.SetPosition(platform::MoveTowards(transform.Position(), point, step));
}

void Helper::LookAtPlayer() {
    // Dereferenced without a test, so call this only where _playerMovement is known to be set, as
    // OnFrame does.
    TurnTowards(_playerMovement->GetTransform().Position());
}

void Helper::LookAtEnemy(const platform::SceneObject &enemy) {
    TurnTowards(enemy.GetTransform().Position());
}

void Helper::TurnTowards(platform::Vec3 point) {
    platform::Transform &transform = GetTransform();
    const platform::Vec3 position = transform.Position();
    // Height is dropped so that the companion turns about the vertical axis and does not tilt.
    const platform::Vec3 direction(point.x - position.x, 0.0f, point.z - position.z);
    // Straight above or below gives no direction to turn to; keep the facing rather than snap to +z.
    if (direction.x == 0.0f && direction.z == 0.0f)
        return;
    const platform::Quat facing = platform::LookRotation(direction);
    // A fraction of the remaining turn, not an angle: a rotationSpeed of 5 with a 0.02 s frame
    // covers a tenth of it.
    const float t = Context().GetTime().frameTime * rotationSpeed;
    transform.SetRotation(platform::Slerp(transform.Rotation(), facing, t));
}

void Helper::OnCollisionStay(platform::Collider &other) {
    // The boss is never bitten: its ReceiveHit lets the bite pass.
    Enemy *enemy = other.Object().Get<Enemy>();
    if (!enemy || _isDamageCooldown)
        return;
    const platform::Vec3 bitten = other.Object().GetTransform().Position();
    // A refused hit leaves before the cooldown starts, so it costs the companion nothing.
    if (!enemy->ReceiveHit(Enemy::HitSource::CompanionBite, damage))
        return;
    DamageNumbers::ShowHit(Context().GetScene(), bitten, damage);
    _animator->SetTrigger("Attack");
    if (const platform::SoundSource *sound = Sibling<platform::SoundSource>())
        sound->Play();
    _isDamageCooldown = true;
}

platform::Result<void> Helper::CheckContent() const {
    // OnFrame and OnCollisionStay use _animator without a null test and rely on this check.
    if (!Sibling<platform::AnimationController>())
        return platform::Error{"moveSpeed: the companion needs an AnimationController (\"isRunning\", \"Attack\") on "
                               "its own object"};
    return platform::Success();
}
