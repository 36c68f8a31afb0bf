#pragma once
// A trail kept just above the ground under the player or under a dashing enemy (shown only while it dashes).

#include "platform/core/Behaviour.h"

#include <cstdint>

class PlayerMovement;
class DashEnemy;

class RunTrail : public platform::Behaviour {
    GAME_CLASS(RunTrail, platform::Behaviour)
public:
    bool followPlayer = false;
    // Follows the dashing enemy the trail is placed under in that enemy's template.
    bool followEnemy = false;

    void OnFirstFrame() override;
    void OnFrame() override;
    platform::Result<void> CheckContent() const;

private:
    // The visible trail (child 0), kept once found: nothing re-parents it, so only once it is gone is it looked up
    // again.
    platform::SceneObject &ShownPart();
    // The enemy _dashEnemy names, kept once found: while its object keeps its id and its list of components
    // (SceneObject::ComponentsVersion) it is still the one, so only then is the reference resolved again.
    const DashEnemy *FollowedEnemy();

    platform::Ref<PlayerMovement> _playerMovement;
    platform::SceneObject *_shownPart = nullptr;
    platform::SlotId _shownPartId;
    platform::Ref<DashEnemy> _dashEnemy;
    const DashEnemy *_followed = nullptr;
    const platform::SceneObject *_followedObject = nullptr;
    platform::SlotId _followedObjectId;
    std::uint32_t _followedComponents = 0;
};
