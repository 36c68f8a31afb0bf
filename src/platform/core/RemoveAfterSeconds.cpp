/*
 * Hands its object to Scene::RemoveAfter on the first frame, so the countdown starts then, not
 * earlier.
 */
#include "platform/core/RemoveAfterSeconds.h"

#include "platform/core/Engine.h"

namespace platform {

GAME_REGISTER(RemoveAfterSeconds) {
    c.Field("seconds", &RemoveAfterSeconds::seconds, kSecondsRange);
}

void RemoveAfterSeconds::OnFirstFrame() {
    Context().GetScene().RemoveAfter(Object(), seconds);
}

} // namespace platform
