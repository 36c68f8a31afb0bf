#pragma once
// Keeps its object at a target's position plus an offset, position only (the camera rig follows the player so).

#include "platform/core/Behaviour.h"
#include "platform/core/Types.h"

namespace platform {

class Follow : public Behaviour {
    GAME_CLASS(Follow, Behaviour)
public:
    ObjectRef target;
    Vec3 offset{0.0f};
    // Copies the target's y as well; off keeps the rig's own height.
    bool followY = true;

    void OnLateFrame() override;
};

} // namespace platform
