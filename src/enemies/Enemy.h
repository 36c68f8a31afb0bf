#pragma once
// The base of every enemy kind: the tuning every kind shares, the end-of-run removal, and the lifecycle steps the
// kinds have in common (chase, turn, melee hit, pushback, cooldowns, damage flash, kill tally). The steps are written
// once here; each kind keeps its own TakeDamage, Attack, Death and DamageMaterial and calls them. The frame's checks
// (chase, turn, attack, cooldowns) run in the crowd's one pass (EnemyCrowd) through each kind's FrameStep.
// The auto-aim and the results screen find every kind by searching for Enemy; bullets, meteors and the companion
// hurt every kind through ReceiveHit.

#include "enemies/EnemyCrowd.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "platform/core/Types.h"

#include <vector>

namespace platform {
class BodyRenderer;
} // namespace platform

class PlayerMovement;

class Enemy : public platform::Behaviour {
    GAME_CLASS(Enemy, platform::Behaviour)
public:
    // Health at wave 1; the base of the wave formula.
    float maxHealth = 0.0f;
    // Chase speed in world units per second.
    float moveSpeed = 0.0f;
    // Per-second factor of the turn towards the player.
    float rotationSpeed = 0.0f;
    // Health one attack takes from the player.
    float damage = 0.0f;
    platform::TemplateRef damageVFX;
    platform::TemplateRef deathVFX;
    // Sound objects of the enemy; no enemy code reads them.
    std::vector<platform::TemplateRef> enemySFX;
    // Replaced at set-up by the material the body renderer carries.
    platform::MaterialRef defaultMaterial;
    platform::MaterialRef damageMaterial;
    // Seconds of game time a damage flash lasts.
    float damageMaterialDelay = 0.0f;

    // Where a hit comes from: the player's bullets hurt every kind, meteors and the companion's bite all but the boss.
    enum class HitSource { PlayerBullet, Meteor, CompanionBite };
    // The one entry through which a hit reaches any kind: each kind passes it on to its own TakeDamage. False when
    // hits from that source pass this enemy by (a bare Enemy, which is no kind, takes none).
    virtual bool ReceiveHit(HitSource source, float damage);

    // Clears the enemy off the field when a run is won: death effect and removal, nothing counted.
    void GameOverDeath();

    platform::Result<void> CheckContent() const;

    ~Enemy() override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    // Runs the crowd's pass at the first enemy's frame step of each frame; the others have been stepped by then, and
    // the engine passes them by (EnemyCrowd::FrameGroup). Final: a kind's own frame work goes in its FrameStep.
    void OnFrame() final;

protected:
    using Member = EnemyCrowd::Member;
    using Pass = EnemyCrowd::Pass;

    // Run-time state every kind keeps; the attack and pushback cooldowns live in the crowd's row (CrowdRow()).
    platform::Ref<PlayerMovement> _playerMovement;
    float _health = 0.0f;
    static constexpr float _pushbackTimeToWait = 0.1f;

    // Set-up shared by every kind: the body's material as the default, the player, the cooldown counts, and the
    // enemy's row in the crowd's pass: its reach and its kind's frame step. moveSpeed and rotationSpeed are read
    // into the row here; a kind that changes them later writes the row as well.
    void SetUpLifecycle(int bodyDepth, float damageTimeToWait, float reach, EnemyCrowd::Step step);
    Member &CrowdRow();
    // Health of an enemy born in the current wave.
    float HealthForWave(float increaseHealthValue) const;

    // The chase of one row, while the player exists: move towards it, or within reach attack unless the attack
    // cooldown runs; then turn to it. False (nothing done) once the player is gone. Each kind passes its own Attack
    // and LookAtPlayer.
    template <typename Kind>
    static bool Chase(Member &row, const Pass &pass, void (Kind::*attack)(),
                      void (Kind::*lookAtPlayer)(Member &, const Pass &)) {
        if (!PlayerExists(row, pass))
            return false;
        Kind &self = static_cast<Kind &>(*row.enemy);
        if (ChaseStep(row, pass) && !row._isDamageCooldown)
            (self.*attack)();
        (self.*lookAtPlayer)(row, pass);
        return true;
    }
    // Taking damage as the ordinary kinds do: health, pushback, then at 0 or less the kind's Death and the death
    // effect, otherwise its damage flash and the damage effect. A dead enemy ignores further hits.
    template <typename Kind>
    void TakeHit(float damage, float pushbackForce, void (Kind::*death)(), platform::Routine (Kind::*flash)()) {
        if (IsGone())
            return;
        _health -= damage;
        PushbackIfReady(pushbackForce);
        Kind &self = static_cast<Kind &>(*this);
        if (_health <= 0.0f) {
            (self.*death)();
            SpawnHere(deathVFX);
        } else {
            StartRoutine((self.*flash)());
            SpawnHere(damageVFX);
        }
    }
    // Whether the row's player exists this pass (pass.playerPosition is then its position).
    static bool PlayerExists(const Member &row, const Pass &pass);
    // The chase's move: towards the player while farther than reach; true when within reach (and not moved).
    static bool ChaseStep(Member &row, const Pass &pass);
    // Turns on the ground plane towards the player, by the frame's share of rotationSpeed.
    static void TurnTowardsPlayer(Member &row, const Pass &pass);
    // The melee hit: the "Attack" trigger, the player's health, the attack cooldown.
    void HitPlayer();
    // Shoves the enemy away from the player unless a push ran within the pushback cooldown.
    void PushbackIfReady(float pushbackForce);
    // The attack countdown then the pushback countdown, as every kind ends its frame step.
    static void CountDownCooldowns(Member &row, const Pass &pass);
    // The one cooldown pattern: count down while running; at zero or less clear the flag and reset the count.
    static void CountDown(bool &isCooldown, float &waitTime, float timeToWait, float frameTime);

    // The damage flash on the body renderer `bodyDepth` levels down the first children.
    platform::Routine FlashBody(int bodyDepth);
    platform::BodyRenderer *Body(int bodyDepth) const;
    // A copy of an effect or pickup at the enemy's position and rotation, left to end itself.
    void SpawnHere(const platform::TemplateRef &source) const;
    // The death of an ordinary kind: one kill and one unit of run money, a pickup, removal.
    void CountKillAndDrop(const platform::TemplateRef &experienceTemplate);
    // Dead and waiting for its removal at the frame's end (or cleared off the field): further hits are ignored.
    bool IsGone() const;

    // Content checks shared by the kinds.
    platform::Result<void> CheckBody(int bodyDepth) const;
    static platform::Result<void> CheckTemplate(const platform::TemplateRef &templ, const char *field);

private:
    // The crowd moves rows up when it closes the gaps of dropped ones.
    friend class EnemyCrowd;
    EnemyCrowd *_crowd = nullptr;
    int _crowdRow = -1;
};
