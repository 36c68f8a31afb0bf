#pragma once
// The damage each hit does, as a number over the enemy hit: it rises and fades. The numbers come from a pool made
// at load (the oldest is taken again when all are in the air), so a hit allocates nothing; they are ordinary UI
// text on small world canvases, drawn with the rest of the text. The "DamageNumbersOn" setting switches them off.

#include "platform/core/Behaviour.h"
#include "platform/core/Types.h"

#include <vector>

namespace platform {
class Scene;
class UiText;
} // namespace platform

class DamageNumbers : public platform::Behaviour {
    GAME_CLASS(DamageNumbers, platform::Behaviour)
public:
    // A world-space canvas whose object or children carry the UiText a number is written in; its colour is the
    // number's at the start.
    platform::TemplateRef numberTemplate;
    // Numbers in the air at most.
    int poolSize = 0;
    // Game seconds a number lives, rising riseDistance world units from startOffset over the hit enemy.
    float lifetime = 0.0f;
    float riseDistance = 0.0f;
    platform::Vec3 startOffset;
    // The main camera, which the numbers face the way of.
    platform::ObjectRef mainCamera;

    // A hit of `damage` on an enemy standing at `at`; nothing while the setting is off.
    void Show(platform::Vec3 at, float damage);
    // The hit reaches the level's numbers, if it has any.
    static void ShowHit(const platform::Scene &scene, platform::Vec3 at, float damage);
    // The setting changed: off clears the numbers in the air.
    void SetShown(bool shown);
    bool IsShown() const { return _shown; }
    // Numbers in the air now.
    int LiveCount() const;

    void OnFirstFrame() override;
    void OnLateFrame() override;
    platform::Result<void> CheckContent() const;

private:
    struct Number {
        platform::ObjectRef object;
        platform::Ref<platform::UiText> text;
        platform::Vec3 origin;
        // From 0 at the hit to lifetime; a number at or past it is free.
        float age = 0.0f;
        bool live = false;
    };
    void Hide(Number &number) const;

    std::vector<Number> _pool;
    // The slot the next hit takes: always the oldest, free or not.
    std::size_t _next = 0;
    platform::Color _colour{1.0f, 1.0f, 1.0f, 1.0f};
    bool _shown = true;
};
