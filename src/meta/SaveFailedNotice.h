#pragma once
// Tells the player that progress cannot be saved (a full disk, a save file gone read-only or folder gone): its notice
// is shown for as long as the store's commits fail, and hidden again once one succeeds. The game plays on either way;
// the store keeps the changes and retries every frame.

#include "platform/core/Behaviour.h"

class SaveFailedNotice : public platform::Behaviour {
    GAME_CLASS(SaveFailedNotice, platform::Behaviour)
public:
    // Hidden at load; shown while saving fails.
    platform::ObjectRef notice;

    void OnFirstFrame() override;
    void OnFrame() override;
    platform::Result<void> CheckContent() const;

private:
    void Follow() const;
};
