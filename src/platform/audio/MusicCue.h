#pragma once
// Raises the level's music to its intense loop while this object acts (a boss from its arrival to its death), and
// lets it calm again after. With no MusicPlayer in the scene it does nothing.

#include "platform/core/Component.h"

namespace platform {

class MusicCue : public Component {
    GAME_CLASS(MusicCue, Component)

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    bool _raised = false;
};

} // namespace platform
