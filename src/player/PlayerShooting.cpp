/*
 * Fires a volley whenever PlayerRotation reports a watched enemy and no cooldown is running.
 * OnFrame starts the cooldown with the shot and counts it down whether or not an enemy is still
 * watched. Shot picks the fan for _numberOfBullets, spawns one bullet for each yaw offset at the
 * muzzle, then spawns the sound. The templates and the sibling are used untested, on the strength
 * of CheckContent.
 */
#include "player/PlayerShooting.h"

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/store/Store.h"
#include "player/PlayerBullet.h"
#include "player/PlayerRotation.h"

#include <array>
#include <cstddef>

namespace {

constexpr char kAttackSpeedKey[] = "AttackSpeedValue";

// Yaw offsets in degrees of each volley size, in spawn order; the fan is symmetric about the muzzle's facing.
struct Fan {
    // Needed because yawOffsets always has five entries: the unused ones are 0, which is also a
    // real offset.
    std::size_t count;
    std::array<float, 5> yawOffsets;
};
// Row n - 1 must hold the volley of n bullets, since FanFor finds it by index alone.
constexpr std::array<Fan, 5> kFans{{
    {1, {0.0f}},
    {2, {-2.5f, 2.5f}},
    {3, {-5.0f, 0.0f, 5.0f}},
    {4, {-5.0f, -2.5f, 2.5f, 5.0f}},
    {5, {-5.0f, -2.5f, 0.0f, 2.5f, 5.0f}},
}};

// Gives null for a count outside 1 to 5; Shot then spawns no bullets but still spawns the sound.
const Fan *FanFor(int numberOfBullets) {
    if (numberOfBullets < 1 || numberOfBullets > static_cast<int>(kFans.size()))
        return nullptr;
    return &kFans[static_cast<std::size_t>(numberOfBullets - 1)];
}

// The shot cooldown's countdown: true when it has run out (the caller resets it; overshoot is dropped).
bool CountDown(float &remaining, float frameTime) {
    remaining -= frameTime;
    return remaining <= 0.0f;
}

} // namespace

GAME_REGISTER(PlayerShooting) {
    c.OnePerObject();
    c.Field("bullet", &PlayerShooting::bullet);
    c.Field("shotTransform", &PlayerShooting::shotTransform);
    c.Field("shootingSFX", &PlayerShooting::shootingSFX);
    c.Check(&PlayerShooting::CheckContent);
}

void PlayerShooting::OnFirstFrame() {
    _playerRotation = Sibling<PlayerRotation>();
    const platform::Store *store = Context().GetStore();
    // With no store the cooldown is 0, so it ends in the frame that starts it and a watched enemy
    // draws a shot every frame.
    timeToShoot = store ? store->GetFloat(kAttackSpeedKey) : 0.0f;
    _shootTime = timeToShoot;
}

void PlayerShooting::OnFrame() {
    if (_playerRotation->_isWatchingEnemy && !_isCooldown) {
        Shot();
        _isCooldown = true;
    }
    // The shot's own frame already counts. With timeToShoot at 1 and frames of 0.25 s, the fourth
    // frame, counting the shot's, clears the cooldown and the fifth fires again.
    if (_isCooldown && CountDown(_shootTime, Context().GetTime().frameTime)) {
        _isCooldown = false;
        // A changed timeToShoot takes effect only from this reset, not in a countdown already
        // under way.
        _shootTime = timeToShoot;
    }
}

void PlayerShooting::Shot() {
    platform::Scene &scene = Context().GetScene();
    if (const Fan *fan = FanFor(_numberOfBullets)) {
        const platform::Transform &muzzle = shotTransform->GetTransform();
        const platform::Vec3 position = muzzle.Position();
        const platform::Vec3 euler = platform::QuatToEuler(muzzle.Rotation());
        for (std::size_t i = 0; i < fan->count; ++i) {
            // Only the yaw changes, so the bullets share the muzzle's pitch. A muzzle yaw of 90
            // with three bullets gives 85, 90 and 95.
            const platform::Vec3 turned(euler.x, euler.y + fan->yawOffsets[i], euler.z);
            scene.Spawn(*bullet.root, position, platform::EulerToQuat(turned));
        }
    }
    const platform::Transform &player = GetTransform();
    scene.Spawn(*shootingSFX.root, player.Position(), player.Rotation());
}

platform::Result<void> PlayerShooting::CheckContent() const {
    if (!bullet)
        return platform::Error{"bullet: not set"};
    if (!bullet.root->Get<PlayerBullet>())
        return platform::Error{"bullet: the template has no PlayerBullet"};
    if (!shotTransform)
        return platform::Error{"shotTransform: not set"};
    if (!shootingSFX)
        return platform::Error{"shootingSFX: not set"};
    // Found by its class name: the world's sound clean-up is content the player only checks for, not code it calls.
    const platform::ClassInfo *soundDestroy = platform::ClassRegistry::Instance().Find("SoundDestroy");
    // A class that isn't registered gives null here and fails the check just as a template without
    // it does.
    if (!soundDestroy || !shootingSFX.root->Get(*soundDestroy))
        return platform::Error{"shootingSFX: the sound template has no SoundDestroy, so its copies would pile up"};
    if (!Sibling<PlayerRotation>())
        return platform::Error{"_playerRotation: the player's object has no PlayerRotation to aim with"};
    return platform::Success();
}
