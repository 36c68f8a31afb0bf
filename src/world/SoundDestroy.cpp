/*
 * On its object's first frame, asks the scene to remove that object kSoundLifetime seconds later.
 */
#include "world/SoundDestroy.h"

#include "platform/core/Engine.h"

namespace {
constexpr float kSoundLifetime = 5.0f;
}

GAME_REGISTER(SoundDestroy) {
    c.OnePerObject();
}

void SoundDestroy::OnFirstFrame() {
    Context().GetScene().RemoveAfter(Object(), kSoundLifetime);
}
