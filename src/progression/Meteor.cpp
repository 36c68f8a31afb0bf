/*
 * Runs the life of one meteor, whose motion comes from elsewhere: nothing here moves it. OnCreate
 * notes the starting height, OnFirstFrame starts the falling sound, and OnFrame removes a meteor
 * that has fallen too far or too long. Trigger contacts damage enemies without ending the fall,
 * while contact with an object tagged "Ground" leads to Explode, which spawns the impact effects
 * and removes the meteor. Both ways out test RemovalPending first, so a meteor already on its way
 * out is not ended twice.
 */
#include "progression/Meteor.h"

#include "enemies/Enemy.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/physics/Collider.h"
#include "world/DamageNumbers.h"
#include "world/SoundDestroy.h"

#include <string>

namespace {
// The decal and the explosion lie at this world height, whatever the height of the ground met.
constexpr float kImpactHeight = 0.5f;
// Flat on the ground: -90 degrees about x.
const platform::Vec3 kImpactEuler{-90.0f, 0.0f, 0.0f};

// The order matters: the template must be known to be set before its root is read. The field name
// is passed in so that the error points at the right entry.
platform::Result<void> CheckSound(const platform::TemplateRef &sound, const char *field) {
    if (!sound)
        return platform::Error{std::string(field) + ": not set"};
    if (!sound.root->Get<SoundDestroy>())
        return platform::Error{std::string(field) + ": the sound template has no SoundDestroy, so its copies would "
                                                    "pile up"};
    return platform::Success();
}
} // namespace

GAME_REGISTER(Meteor) {
    c.OnePerObject();
    c.Field("damage", &Meteor::damage, platform::kAmountRange);
    c.Field("fallDecal", &Meteor::fallDecal);
    c.Field("meteorExplosionVFX", &Meteor::meteorExplosionVFX);
    c.Field("meteorDestroySFX", &Meteor::meteorDestroySFX);
    c.Field("meteorFallingSFX", &Meteor::meteorFallingSFX);
    c.Check(&Meteor::CheckContent);
}

void Meteor::OnCreate() {
    // The base line for the fall limit: a meteor created at y = 12 is removed once it reaches 12 -
    // 50 = -38.
    _spawnHeight = GetTransform().Position().y;
}

void Meteor::OnFirstFrame() {
    const platform::Transform &transform = GetTransform();
    // Spawned as an object of its own, so the sound's life is managed by its SoundDestroy and not
    // by the meteor.
    Context().GetScene().Spawn(*meteorFallingSFX.root, transform.Position(), transform.Rotation());
}

void Meteor::OnFrame() {
    // A meteor that met no ground would fall for ever; it goes quietly, without the impact.
    _fallTime += Context().GetTime().frameTime;
    const bool fellTooFar = GetTransform().Position().y <= _spawnHeight - kMaxFallDistance;
    if ((fellTooFar || _fallTime >= kMaxFallSeconds) && !Object().RemovalPending())
        Context().GetScene().Remove(Object());
}

void Meteor::OnTriggerContact(platform::Collider &other) {
    // The boss lets a meteor pass it by.
    platform::SceneObject &struck = other.Object();
    if (Enemy *enemy = struck.Get<Enemy>()) {
        // Read before the hit, so the number appears where the enemy was struck whatever the hit
        // does to it.
        const platform::Vec3 at = struck.GetTransform().Position();
        if (enemy->ReceiveHit(Enemy::HitSource::Meteor, damage))
            DamageNumbers::ShowHit(Context().GetScene(), at, damage);
    }
    // Landing on two ground tiles in one step explodes once.
    if (struck.CompareTag("Ground") && !Object().RemovalPending())
        Explode();
}

void Meteor::Explode() {
    platform::Scene &scene = Context().GetScene();
    const platform::Transform &transform = GetTransform();
    const platform::Vec3 position = transform.Position();
    // Keeps the meteor's x and z but replaces its height, so the flat effects line up with each
    // other; the sound below uses the true position.
    const platform::Vec3 impact(position.x, kImpactHeight, position.z);
    const platform::Quat flat = platform::EulerToQuat(kImpactEuler);
    scene.Spawn(*fallDecal.root, impact, flat);
    scene.Spawn(*meteorExplosionVFX.root, impact, flat);
    scene.Spawn(*meteorDestroySFX.root, position, transform.Rotation());
    scene.Remove(Object());
}

platform::Result<void> Meteor::CheckContent() const {
    if (!fallDecal)
        return platform::Error{"fallDecal: not set"};
    if (!meteorExplosionVFX)
        return platform::Error{"meteorExplosionVFX: not set"};
    if (auto sound = CheckSound(meteorDestroySFX, "meteorDestroySFX"); !sound)
        return sound;
    if (auto sound = CheckSound(meteorFallingSFX, "meteorFallingSFX"); !sound)
        return sound;
    // Damage and the explosion both start in OnTriggerContact, so without a trigger volume the
    // meteor would do neither.
    const platform::Collider *volume = Sibling<platform::Collider>();
    if (!volume || !volume->isTrigger)
        return platform::Error{"damage: the meteor needs a trigger collider on its own object to meet enemies and "
                               "the ground"};
    return platform::Success();
}
