#include "meta/MainMenu.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/store/Store.h"

#include <string>

namespace {

constexpr char kLevelToLoadKey[] = "LevelToLoad";

} // namespace

GAME_REGISTER(MainMenu) {
    c.OnePerObject();
}

void MainMenu::OnFirstFrame() {
    platform::Engine &engine = Context();
    platform::Store *store = engine.GetStore();
    if (store && store->HasKey(kLevelToLoadKey)) {
        const int stored = store->GetInt(kLevelToLoadKey);
        if (IsPlayableLevel(stored)) {
            engine.RequestLevel(stored);
            return;
        }
        // Only the results screens write the key, and only playable levels; anything else (0 would load this level
        // again, forever) is a damaged save, so the run starts over from the first level.
        platform::Log::Warning("meta", "stored LevelToLoad " + std::to_string(stored) +
                                           " is no playable level; loading level " +
                                           std::to_string(kFirstPlayableLevel));
        engine.RequestLevel(kFirstPlayableLevel);
        return;
    }
    // The load happens at the next frame's start, so this is still the start level's own index.
    const int first = engine.LevelIndex() + 1;
    engine.RequestLevel(first);
    if (store)
        store->SetInt(kLevelToLoadKey, first);
}
