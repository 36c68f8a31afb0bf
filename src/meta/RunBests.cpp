/*
 * Waits for the play screen to be disabled and, if the run has stopped by then, settles it once:
 * the clock's seconds and the kill count are compared with the level's stored bests, and the
 * results labels are filled. OnDisable guards the way in, RunStopped tells a finished run from
 * other reasons for hiding, and Record does the rest. The time comes from the RunClock on the same
 * object, so CheckContent insists on one.
 */
#include "meta/RunBests.h"

#include "meta/GameOverMenu.h"
#include "meta/RunClock.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/store/Store.h"
#include "platform/ui/UiText.h"
#include "player/PlayerMovement.h"
#include "progression/PlayerProgress.h"

#include <cmath>

namespace {

void ShowText(const std::vector<platform::Ref<platform::UiText>> &labels, const std::string &text) {
    for (const platform::Ref<platform::UiText> &label : labels)
        label->text = text;
}

void ShowObjects(const std::vector<platform::ObjectRef> &objects, bool shown) {
    for (const platform::ObjectRef &object : objects)
        object->SetOwnActive(shown);
}

// A stored best that is damaged (not a number, below 0) counts as none: this run sets it afresh.
bool SoundBestTime(float value) {
    // Infinity would pass the second test alone, and then no run could ever beat it.
    return std::isfinite(value) && value >= 0.0f;
}

} // namespace

GAME_REGISTER(RunBests) {
    c.Field("timeText", &RunBests::timeText);
    c.Field("levelText", &RunBests::levelText);
    c.Field("bestTimeText", &RunBests::bestTimeText);
    c.Field("bestKillsText", &RunBests::bestKillsText);
    c.Field("newBestTime", &RunBests::newBestTime);
    c.Field("newBestKills", &RunBests::newBestKills);
    c.Check(&RunBests::CheckContent);
}

std::string RunBests::BestTimeKey(int levelIndex) {
    return "BestTime" + std::to_string(levelIndex);
}

std::string RunBests::BestKillsKey(int levelIndex) {
    return "BestKills" + std::to_string(levelIndex);
}

void RunBests::OnDisable() {
    // The play screen is also hidden by an upgrade offer and by the level's unloading; only the results count.
    if (_recorded || !RunStopped())
        return;
    // Set before recording, and not cleared here, so a second disable cannot compare the run with
    // the bests it has just stored.
    _recorded = true;
    Record();
}

bool RunBests::RunStopped() const {
    const platform::Scene &scene = Context().GetScene();
    if (!scene.FindSingle<GameOverMenu>())
        return false;
    // Removal pending is what marks the end: with a living player the screen was hidden for
    // another reason.
    const PlayerMovement *player = scene.FindSingle<PlayerMovement>();
    return player != nullptr && player->RemovalPending();
}

void RunBests::Record() {
    const RunClock *clock = Sibling<RunClock>();
    const float seconds = clock->SurvivedSeconds();
    const int kills = GameOverMenu::_kills;
    const PlayerProgress *progress = Context().GetScene().FindSingle<PlayerProgress>();
    const int level = progress ? progress->Level() : 0;

    ShowText(timeText, RunClock::Format(seconds));
    ShowText(levelText, "Lvl " + std::to_string(level));

    // Both bests start as this run's own figures, so without a store the panels still show numbers
    // and nothing is marked new.
    float bestTime = seconds;
    int bestKills = kills;
    bool timeBeaten = false;
    bool killsBeaten = false;
    if (platform::Store *store = Context().GetStore()) {
        const int levelIndex = Context().LevelIndex();
        const std::string timeKey = BestTimeKey(levelIndex);
        const std::string killsKey = BestKillsKey(levelIndex);
        // A first run sets the bests; only a later run that does better beats them.
        const float storedTime = store->GetFloat(timeKey);
        const int storedKills = store->GetInt(killsKey);
        // HasKey tells a missing best from a stored 0, which is a real best that a later run can
        // beat.
        const bool hadTime = store->HasKey(timeKey) && SoundBestTime(storedTime);
        const bool hadKills = store->HasKey(killsKey) && storedKills >= 0;
        // Strictly more, so a tie changes nothing. With 95 seconds and 40 kills stored, a run of
        // 120 seconds and 35 kills stores and marks the time, shown as 2:00, while the kills label
        // keeps 40.
        timeBeaten = hadTime && seconds > storedTime;
        killsBeaten = hadKills && kills > storedKills;
        if (!hadTime || timeBeaten)
            store->SetFloat(timeKey, seconds);
        else
            bestTime = storedTime;
        if (!hadKills || killsBeaten)
            store->SetInt(killsKey, kills);
        else
            bestKills = storedKills;
    }
    ShowText(bestTimeText, RunClock::Format(bestTime));
    ShowText(bestKillsText, std::to_string(bestKills));
    ShowObjects(newBestTime, timeBeaten);
    ShowObjects(newBestKills, killsBeaten);
}

platform::Result<void> RunBests::CheckContent() const {
    if (!Sibling<RunClock>())
        return platform::Error{"clock: the record's object has no RunClock to read the time survived from"};
    return platform::Success();
}
