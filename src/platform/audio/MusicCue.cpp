/*
 * Passes this object's activation and deactivation on to the scene's music player; _raised pairs
 * the two, so Calm is sent only after an Intensify that this object sent itself.
 */
#include "platform/audio/MusicCue.h"

#include "platform/audio/MusicPlayer.h"
#include "platform/core/Engine.h"

namespace platform {

GAME_REGISTER(MusicCue) {}

void MusicCue::OnActivated() {
    if (!HasContext())
        return;
    if (MusicPlayer *player = Context().GetScene().FindSingle<MusicPlayer>()) {
        player->Intensify();
        _raised = true;
    }
}

void MusicCue::OnDeactivated() {
    if (!_raised || !HasContext())
        return;
    _raised = false;
    if (MusicPlayer *player = Context().GetScene().FindSingle<MusicPlayer>())
        player->Calm();
}

} // namespace platform
