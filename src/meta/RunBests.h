#pragma once
// The run's record on the results panels: time survived, player level reached, and the level's best time and best
// kills kept in the store ("BestTime<level>" in seconds, "BestKills<level>"), each marked new when this run beats the
// stored one. It sits on the play screen beside the clock: the results sequence hides the play screen in the same
// call that writes the tally into the panels, so the kills it keeps are exactly the ones the panels show.

#include "platform/core/Behaviour.h"

#include <string>
#include <vector>

namespace platform {
class UiText;
}

class RunBests : public platform::Behaviour {
    GAME_CLASS(RunBests, platform::Behaviour)
public:
    std::vector<platform::Ref<platform::UiText>> timeText;
    std::vector<platform::Ref<platform::UiText>> levelText;
    std::vector<platform::Ref<platform::UiText>> bestTimeText;
    std::vector<platform::Ref<platform::UiText>> bestKillsText;
    // Shown when this run's time, or kills, beat a stored best; hidden otherwise.
    std::vector<platform::ObjectRef> newBestTime;
    std::vector<platform::ObjectRef> newBestKills;

    static std::string BestTimeKey(int levelIndex);
    static std::string BestKillsKey(int levelIndex);

    void OnDisable() override;
    platform::Result<void> CheckContent() const;

private:
    // True once the results sequence has stopped the run: the player's movement is being removed or gone.
    bool RunStopped() const;
    void Record();

    bool _recorded = false;
};
