#include "enemies/Enemy.h"

#include "enemies/EnemySpawner.h"
#include "meta/GameOverMenu.h"
#include "meta/SaturatingInt.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/graphics/BodyRenderer.h"
#include "platform/physics/RigidBody.h"
#include "player/PlayerHealth.h"
#include "player/PlayerMovement.h"

namespace {
// Scales the pushback so that level data can give it in small numbers.
constexpr float kPushbackForceScale = 500000.0f;
// Below this length the enemy stands on the player and there is no direction to push in.
constexpr float kPushbackMinDistance = 1e-5f;
} // namespace

GAME_REGISTER(Enemy) {
    c.OnePerObject();
    c.Field("maxHealth", &Enemy::maxHealth, platform::kAmountRange);
    c.Field("moveSpeed", &Enemy::moveSpeed, platform::kSpeedRange);
    c.Field("rotationSpeed", &Enemy::rotationSpeed, platform::kTurnRange);
    c.Field("damage", &Enemy::damage, platform::kAmountRange);
    c.Field("damageVFX", &Enemy::damageVFX);
    c.Field("deathVFX", &Enemy::deathVFX);
    c.Field("enemySFX", &Enemy::enemySFX);
    c.Field("defaultMaterial", &Enemy::defaultMaterial);
    c.Field("damageMaterial", &Enemy::damageMaterial);
    c.Field("damageMaterialDelay", &Enemy::damageMaterialDelay, platform::kSecondsRange);
    c.Check(&Enemy::CheckContent);
}

bool Enemy::ReceiveHit(HitSource, float) {
    return false;
}

void Enemy::GameOverDeath() {
    SpawnHere(deathVFX);
    Context().GetScene().Remove(Object());
}

void Enemy::SetUpLifecycle(int bodyDepth, float damageTimeToWait) {
    defaultMaterial = Body(bodyDepth)->Material();
    _playerMovement = Context().GetScene().FindSingle<PlayerMovement>();
    _damageWaitTime = damageTimeToWait;
    _pushbackWaitTime = _pushbackTimeToWait;
}

float Enemy::HealthForWave(float increaseHealthValue) const {
    const int wave = EnemySpawner::_waveNumber;
    if (wave == 1)
        return maxHealth;
    return maxHealth + increaseHealthValue * static_cast<float>(wave - 1);
}

bool Enemy::ChaseStep(platform::Vec3 playerPosition, float reach) {
    platform::Transform &transform = GetTransform();
    const platform::Vec3 position = transform.Position();
    if (platform::Distance(position, playerPosition) <= reach)
        return true;
    const float frameTime = Context().GetTime().frameTime;
    transform.SetPosition(platform::MoveTowards(position, playerPosition, moveSpeed * frameTime));
    return false;
}

bool Enemy::PlayerPosition(platform::Vec3 &out) const {
    const PlayerMovement *player = _playerMovement.Get();
    if (!player)
        return false;
    out = player->GetTransform().Position();
    return true;
}

void Enemy::TurnTowardsPlayer() {
    const platform::Vec3 playerPosition = _playerMovement->GetTransform().Position();
    platform::Transform &transform = GetTransform();
    const platform::Vec3 position = transform.Position();
    const platform::Vec3 direction(playerPosition.x - position.x, 0.0f, playerPosition.z - position.z);
    const platform::Quat target = platform::LookRotation(direction);
    const float factor = Context().GetTime().frameTime * rotationSpeed;
    transform.SetRotation(platform::Slerp(transform.Rotation(), target, factor));
}

void Enemy::HitPlayer() {
    if (platform::AnimationController *animator = Sibling<platform::AnimationController>())
        animator->SetTrigger("Attack");
    if (PlayerHealth *health = Context().GetScene().FindSingle<PlayerHealth>())
        health->TakeDamage(damage);
    _isDamageCooldown = true;
}

void Enemy::PushbackIfReady(float pushbackForce) {
    if (_isPushbackCooldown)
        return;
    // After a lost run the player is gone: there is nothing to be pushed away from.
    const PlayerMovement *player = _playerMovement.Get();
    if (!player)
        return;
    const platform::Vec3 away = GetTransform().Position() - player->GetTransform().Position();
    const float length = glm::length(away);
    const platform::Vec3 direction = length > kPushbackMinDistance ? away / length : platform::Vec3(0.0f);
    if (platform::RigidBody *body = Sibling<platform::RigidBody>())
        body->AddForce(direction * kPushbackForceScale * pushbackForce);
    _isPushbackCooldown = true;
}

void Enemy::CountDownCooldowns(float damageTimeToWait) {
    CountDown(_isDamageCooldown, _damageWaitTime, damageTimeToWait);
    CountDown(_isPushbackCooldown, _pushbackWaitTime, _pushbackTimeToWait);
}

void Enemy::CountDown(bool &isCooldown, float &waitTime, float timeToWait) const {
    if (!isCooldown)
        return;
    waitTime -= Context().GetTime().frameTime;
    if (waitTime <= 0.0f) {
        isCooldown = false;
        waitTime = timeToWait;
    }
}

platform::Routine Enemy::FlashBody(int bodyDepth) {
    Body(bodyDepth)->SetMaterial(damageMaterial);
    co_await platform::Wait{damageMaterialDelay};
    Body(bodyDepth)->SetMaterial(defaultMaterial);
}

platform::BodyRenderer *Enemy::Body(int bodyDepth) const {
    const platform::SceneObject *object = &Object();
    for (int level = 0; level < bodyDepth && object; ++level)
        object = object->ChildCount() > 0 ? object->Child(0) : nullptr;
    return object ? object->Get<platform::BodyRenderer>() : nullptr;
}

void Enemy::SpawnHere(const platform::TemplateRef &source) const {
    const platform::Transform &transform = GetTransform();
    Context().GetScene().Spawn(*source.root, transform.Position(), transform.Rotation());
}

void Enemy::CountKillAndDrop(const platform::TemplateRef &experienceTemplate) {
    // The tally stops at the top rather than wrapping into a debt.
    GameOverMenu::_kills = AddSaturated(GameOverMenu::_kills, 1);
    GameOverMenu::_money = AddSaturated(GameOverMenu::_money, 1);
    SpawnHere(experienceTemplate);
    Context().GetScene().Remove(Object());
}

bool Enemy::IsGone() const {
    return Object().RemovalPending();
}

platform::Result<void> Enemy::CheckContent() const {
    if (auto checked = CheckTemplate(damageVFX, "damageVFX"); !checked)
        return checked;
    if (auto checked = CheckTemplate(deathVFX, "deathVFX"); !checked)
        return checked;
    if (!damageMaterial)
        return platform::Error{"damageMaterial: not set"};
    if (!Sibling<platform::RigidBody>())
        return platform::Error{"pushbackForce: the enemy's object has no RigidBody to push back"};
    if (!Sibling<platform::AnimationController>())
        return platform::Error{"damage: the enemy's object has no AnimationController to play its \"Attack\""};
    return platform::Success();
}

platform::Result<void> Enemy::CheckBody(int bodyDepth) const {
    if (!Body(bodyDepth)) {
        return platform::Error{bodyDepth == 1 ? "defaultMaterial: no BodyRenderer on child 0 to flash"
                                              : "defaultMaterial: no BodyRenderer on child 0 of child 0 to flash"};
    }
    return platform::Success();
}

platform::Result<void> Enemy::CheckTemplate(const platform::TemplateRef &templ, const char *field) {
    if (!templ)
        return platform::Error{std::string(field) + ": not set"};
    return platform::Success();
}
