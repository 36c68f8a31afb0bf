/*
 * Joins each enemy to its scene's crowd and supplies the steps the kinds build their behaviour
 * from. An enemy takes a row when created, and SetUpLifecycle fills that row and marks it ready;
 * from then on the crowd's pass calls the kind's frame step, which comes back here to chase, turn,
 * hit and count down. Cooldown flags and counts live in the row, while health and materials stay
 * in the enemy. Hits arrive outside that path, through the kind's TakeDamage, and end in a flash
 * or in a counted death.
 */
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

// The crowd holds a bare pointer to the enemy, so the row must be emptied before the enemy goes.
// _crowdRow is still right after rows have moved, because CloseUp rewrites it.
Enemy::~Enemy() {
    if (_crowd)
        _crowd->Drop(_crowdRow);
}

void Enemy::OnCreate() {
    CrowdRow();
}

void Enemy::OnEnable() {
    CrowdRow().acting = true;
}

void Enemy::OnDisable() {
    CrowdRow().acting = false;
}

void Enemy::OnFrame() {
    _crowd->OnMemberFrame(_crowdRow);
}

// Creates the row on first use, so the enemy joins once whichever callback asks first. Fetch the
// row anew rather than keeping the reference: adding enemies can reallocate the table behind it.
EnemyCrowd::Member &Enemy::CrowdRow() {
    if (!_crowd) {
        platform::Scene &scene = Context().GetScene();
        _crowd = &EnemyCrowd::Of(scene);
        _crowdRow = _crowd->Add(*this, Object());
        scene.SetStepGroup(*this, platform::Scene::Step::Frame, &_crowd->FrameGroup());
    }
    return _crowd->Row(_crowdRow);
}

// Body is used without a null check here; CheckBody is the content check that reports a missing
// renderer for the same depth.
void Enemy::SetUpLifecycle(int bodyDepth, float damageTimeToWait, float reach, EnemyCrowd::Step step) {
    defaultMaterial = Body(bodyDepth)->Material();
    _playerMovement = Context().GetScene().FindSingle<PlayerMovement>();
    Member &row = CrowdRow();
    row.step = step;
    row.player = _playerMovement;
    row.moveSpeed = moveSpeed;
    row.rotationSpeed = rotationSpeed;
    row.reach = reach;
    row.damageTimeToWait = damageTimeToWait;
    // The counts start full because CountDown refills them only when a cooldown ends; from 0, the
    // first cooldown would end on its first frame.
    row._damageWaitTime = damageTimeToWait;
    row._pushbackWaitTime = _pushbackTimeToWait;
    // The crowd passes the row by until this is set, so its step is not called before it has been
    // filled in.
    row.ready = true;
}

// With maxHealth 50 and an increase of 10, wave 3 gives 50 + 10 * 2 = 70. The wave is read at the
// call, so later waves do not change an enemy already set up.
float Enemy::HealthForWave(float increaseHealthValue) const {
    const int wave = EnemySpawner::_waveNumber;
    if (wave == 1)
        return maxHealth;
    return maxHealth + increaseHealthValue * static_cast<float>(wave - 1);
}

bool Enemy::PlayerExists(const Member &row, const Pass &pass) {
    // Every enemy finds the same player; one that found none at its set-up never chases.
    return pass.playerExists && row.player == pass.player;
}

bool Enemy::ChaseStep(Member &row, const Pass &pass) {
    platform::Transform &transform = row.object->GetTransform();
    const platform::Vec3 position = transform.Position();
    // Distance(position, player) is the length of this very offset: the move needs it once more, not measured again.
    const platform::Vec3 offset = pass.playerPosition - position;
    const float distance = glm::length(offset);
    // The distance includes height. A move that ends within reach still returns false, so the
    // attack comes on a later frame at the earliest.
    if (distance <= row.reach)
        return true;
    transform.SetPosition(
        platform::MoveTowards(position, pass.playerPosition, offset, distance, row.moveSpeed * pass.frameTime));
    return false;
}

void Enemy::TurnTowardsPlayer(Member &row, const Pass &pass) {
    platform::Transform &transform = row.object->GetTransform();
    const platform::Vec3 position = transform.Position();
    // A share of the turn, not an angle: rotationSpeed 5 at a frame of 0.02 s gives 0.1.
    const float factor = pass.frameTime * row.rotationSpeed;
    transform.SetRotation(platform::SlerpTowardsLevel(transform.Rotation(), pass.playerPosition.x - position.x,
                                                      pass.playerPosition.z - position.z, factor));
}

void Enemy::HitPlayer() {
    if (platform::AnimationController *animator = Sibling<platform::AnimationController>())
        animator->SetTrigger("Attack");
    if (PlayerHealth *health = Context().GetScene().FindSingle<PlayerHealth>())
        health->TakeDamage(damage);
    // Set even when no PlayerHealth was found. Chase tests this flag, and without it the enemy
    // would attack on every frame within reach.
    CrowdRow()._isDamageCooldown = true;
}

void Enemy::PushbackIfReady(float pushbackForce) {
    if (CrowdRow()._isPushbackCooldown)
        return;
    // After a lost run the player is gone: there is nothing to be pushed away from.
    const PlayerMovement *player = _playerMovement.Get();
    if (!player)
        return;
    const platform::Vec3 away = GetTransform().Position() - player->GetTransform().Position();
    const float length = glm::length(away);
    // A zero direction avoids dividing by a length near 0; the force is then zero, yet the
    // cooldown still starts.
    const platform::Vec3 direction = length > kPushbackMinDistance ? away / length : platform::Vec3(0.0f);
    if (platform::RigidBody *body = Sibling<platform::RigidBody>())
        body->AddForce(direction * kPushbackForceScale * pushbackForce);
    CrowdRow()._isPushbackCooldown = true;
}

void Enemy::CountDownCooldowns(Member &row, const Pass &pass) {
    CountDown(row._isDamageCooldown, row._damageWaitTime, row.damageTimeToWait, pass.frameTime);
    CountDown(row._isPushbackCooldown, row._pushbackWaitTime, _pushbackTimeToWait, pass.frameTime);
}

// With a wait of 0.1 s and frames of 0.04 s the count goes 0.06, 0.02, -0.02 and ends on the third
// frame. It restarts at the full 0.1; the overshoot is not carried over.
void Enemy::CountDown(bool &isCooldown, float &waitTime, float timeToWait, float frameTime) {
    if (!isCooldown)
        return;
    waitTime -= frameTime;
    if (waitTime <= 0.0f) {
        isCooldown = false;
        waitTime = timeToWait;
    }
}

platform::Routine Enemy::FlashBody(int bodyDepth) {
    Body(bodyDepth)->SetMaterial(damageMaterial);
    co_await platform::Wait{damageMaterialDelay};
    // Restores the material saved at set-up. One read as the flash began could be the damage
    // material of a flash still running.
    Body(bodyDepth)->SetMaterial(defaultMaterial);
}

// Depth 0 is the enemy's own object, and each level steps to the first child. Null when a level
// has no child or the last object has no BodyRenderer.
platform::BodyRenderer *Enemy::Body(int bodyDepth) const {
    const platform::SceneObject *object = &Object();
    for (int level = 0; level < bodyDepth && object; ++level)
        object = object->ChildCount() > 0 ? object->Child(0) : nullptr;
    return object ? object->Get<platform::BodyRenderer>() : nullptr;
}

// The template must be set, since its root is dereferenced unchecked. TakeHit calls this after the
// kind's Death, which works because removal waits for the frame's end.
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

// Stops at the first problem. defaultMaterial is not checked, as set-up overwrites it.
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
        // Only depths 1 and 2 have fitting messages; a kind with another depth needs its own
        // wording.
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
