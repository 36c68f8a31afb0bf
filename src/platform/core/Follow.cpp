/*
 * Moves its object to the target's position plus the offset in the late step, after frame steps
 * and routines have run.
 */
#include "platform/core/Follow.h"

#include "platform/core/SceneObject.h"

namespace platform {

GAME_REGISTER(Follow) {
    c.Field("target", &Follow::target);
    c.Field("offset", &Follow::offset, kOffsetRange);
    c.Field("followY", &Follow::followY);
}

void Follow::OnLateFrame() {
    SceneObject *followed = target.Get();
    if (!followed)
        return;
    Vec3 position = followed->GetTransform().Position() + offset;
    // With followY off, the offset's y is dropped too.
    if (!followY)
        position.y = GetTransform().Position().y;
    GetTransform().SetPosition(position);
}

} // namespace platform
