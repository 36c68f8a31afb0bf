/*
 * Copies the store's failing state onto the notice object, once on the first frame and then each
 * frame. Having no store counts as not failing, so the notice is then hidden.
 */
#include "meta/SaveFailedNotice.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/store/Store.h"

GAME_REGISTER(SaveFailedNotice) {
    c.Field("notice", &SaveFailedNotice::notice);
    c.Check(&SaveFailedNotice::CheckContent);
}

void SaveFailedNotice::OnFirstFrame() {
    Follow();
}

void SaveFailedNotice::OnFrame() {
    Follow();
}

void SaveFailedNotice::Follow() const {
    const platform::Store *store = Context().GetStore();
    const bool failing = store != nullptr && store->CommitFailing();
    // Switches only on a change. The notice is used unchecked, so it must be set, as CheckContent
    // demands.
    if (notice->OwnActive() != failing)
        notice->SetOwnActive(failing);
}

platform::Result<void> SaveFailedNotice::CheckContent() const {
    if (!notice)
        return platform::Error{"notice: not set; it is what the player sees while progress cannot be saved"};
    if (notice.Get() == &Object())
        return platform::Error{"notice: must be another object than its watcher, which stays active to keep watching"};
    return platform::Success();
}
