#pragma once
// A falling meteor: hurts each ordinary enemy it passes through and explodes on the ground. It falls by itself (a
// rigid body under gravity); a meteor that misses the ground goes after a fall or a time limit.

#include "platform/core/Behaviour.h"

class Meteor : public platform::Behaviour {
    GAME_CLASS(Meteor, platform::Behaviour)
public:
    float damage = 0.0f;
    platform::TemplateRef fallDecal;
    platform::TemplateRef meteorExplosionVFX;
    platform::TemplateRef meteorDestroySFX;
    platform::TemplateRef meteorFallingSFX;

    // A meteor that met no ground is removed this far below where it started, or after this long.
    static constexpr float kMaxFallDistance = 50.0f;
    static constexpr float kMaxFallSeconds = 10.0f;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnTriggerContact(platform::Collider &other) override;
    platform::Result<void> CheckContent() const;

private:
    void Explode();

    float _spawnHeight = 0.0f;
    float _fallTime = 0.0f;
};
