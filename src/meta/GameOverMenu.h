#pragma once
// Ends a run: the boss's death starts "EnableWinMenu", the player's death "EnableLoseMenu". Either stops the run,
// shows the tally, pays the run's money and, after a wait of game time, opens its panel, whose buttons load the next
// level or restart this one. Also holds the run tally that every dying enemy adds to.

#include "platform/core/Behaviour.h"

#include <vector>

namespace platform {
class UiText;
}

class GameOverMenu : public platform::Behaviour {
    GAME_CLASS(GameOverMenu, platform::Behaviour)
public:
    std::vector<platform::Ref<platform::UiText>> killsText;
    std::vector<platform::Ref<platform::UiText>> moneyText;
    // Play-screen objects hidden when the results are shown.
    std::vector<platform::ObjectRef> disableObjects;
    platform::ObjectRef winMenu;
    platform::ObjectRef loseMenu;
    // Shown at once on a win.
    platform::ObjectRef confettiObject;

    // The run tally: enemies killed and money earned in the current level, reset when the level is loaded.
    static inline int _kills = 0;
    static inline int _money = 0;

    // Game seconds from the start of a results sequence until its panel shows.
    static constexpr float kWinMenuDelay = 3.0f;
    static constexpr float kLoseMenuDelay = 5.0f;

    // Results sequences, started by name. Only the first one started in a level runs; the run is paid once.
    platform::Routine EnableWinMenu();
    platform::Routine EnableLoseMenu();

    // Bound to the panels' buttons.
    void NextButton();
    void RestartButton();

    void OnCreate() override;
    void OnLateFrame() override;
    platform::Result<void> CheckContent() const;

private:
    void CalculateResults();

    bool BeginResults();
    void EndLevelUpPause();
    void CloseUpgradePanel() const;
    void StopHelperRunning() const;
    void PayRun() const;

    bool _resultsStarted = false;
    bool _closeUpgradePanelLate = false;
};
