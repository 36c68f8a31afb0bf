#pragma once
// A trail kept just above the ground under the player or under a dashing enemy (shown only while it dashes).

#include "platform/core/Behaviour.h"
#include "platform/core/KeptRef.h"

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

    platform::Ref<PlayerMovement> _playerMovement;
    platform::SceneObject *_shownPart = nullptr;
    platform::SlotId _shownPartId;
    platform::Ref<DashEnemy> _dashEnemy;
    // The enemy _dashEnemy names, read every frame.
    platform::KeptRef<DashEnemy> _followed;
};
