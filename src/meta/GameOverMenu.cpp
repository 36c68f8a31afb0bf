/*
 * Ends a run with one of two coroutines, one for a win and one for a loss. Both pass the
 * BeginResults gate, animate the characters, end any level-up pause, take play apart, write the
 * tally to the labels, pay the money and only then wait before opening their panel. The player is
 * animated before CalculateResults, because its animator is found through the PlayerMovement
 * removed there. The labels and the payment use the static tally as it stands at that moment, so
 * anything added later is neither shown nor paid. The panel's buttons then request a level.
 */
#include "meta/GameOverMenu.h"

#include "enemies/Enemy.h"
#include "enemies/EnemySpawner.h"
#include "meta/MainMenu.h"
#include "meta/Money.h"
#include "meta/SaturatingInt.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/graphics/Camera.h"
#include "platform/store/Store.h"
#include "platform/ui/UiText.h"
#include "player/HealthBar.h"
#include "player/PlayerMovement.h"
#include "player/PlayerRotation.h"
#include "player/PlayerShooting.h"
#include "progression/Helper.h"
#include "progression/PlayerProgress.h"

#include <string>
#include <vector>

namespace {

// Must stay the same text as the key in MainMenu.cpp, which reads it at launch to pick the level.
constexpr char kLevelToLoadKey[] = "LevelToLoad";

// Does nothing when the scene holds no T, so a level without a spawner or progression can still
// end its run.
template <typename T> void RemoveSingle(platform::Scene &scene) {
    if (T *found = scene.FindSingle<T>())
        scene.Remove(*found);
}

// Gives null once the movement has been removed, even if the player's object is still there, so
// ask before CalculateResults.
platform::AnimationController *PlayerAnimator(const platform::Scene &scene) {
    const PlayerMovement *player = scene.FindSingle<PlayerMovement>();
    return player ? player->Sibling<platform::AnimationController>() : nullptr;
}

void ShowNumber(const std::vector<platform::Ref<platform::UiText>> &labels, int number) {
    const std::string text = std::to_string(number);
    for (const platform::Ref<platform::UiText> &label : labels)
        label->text = text;
}

// The unset test has to come first, since the second test reads through the reference.
platform::Result<void> CheckSet(const char *field, const platform::ObjectRef &object, bool mustStartHidden) {
    if (!object)
        return platform::Error{std::string(field) + ": not set"};
    if (mustStartHidden && object->OwnActive())
        return platform::Error{std::string(field) + ": must be inactive at load; it is shown when a run ends"};
    return platform::Success();
}

// Names the first unset entry by its index, as in "killsText[1]: not set". An empty list passes.
template <typename R> platform::Result<void> CheckEntries(const char *field, const std::vector<R> &entries) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i])
            return platform::Error{std::string(field) + "[" + std::to_string(i) + "]: not set"};
    return platform::Success();
}

} // namespace

GAME_REGISTER(GameOverMenu) {
    c.OnePerObject();
    c.Field("killsText", &GameOverMenu::killsText);
    c.Field("moneyText", &GameOverMenu::moneyText);
    c.Field("disableObjects", &GameOverMenu::disableObjects);
    c.Field("winMenu", &GameOverMenu::winMenu);
    c.Field("loseMenu", &GameOverMenu::loseMenu);
    c.Field("confettiObject", &GameOverMenu::confettiObject);
    c.RoutineNamed("EnableWinMenu", &GameOverMenu::EnableWinMenu);
    c.RoutineNamed("EnableLoseMenu", &GameOverMenu::EnableLoseMenu);
    c.Operation("NextButton", &GameOverMenu::NextButton);
    c.Operation("RestartButton", &GameOverMenu::RestartButton);
    c.Check(&GameOverMenu::CheckContent);
}

// The tally is static and outlives the level's objects, so without this reset a restarted run
// would begin with the last run's kills and money.
void GameOverMenu::OnCreate() {
    _kills = 0;
    _money = 0;
}

platform::Routine GameOverMenu::EnableWinMenu() {
    if (!BeginResults())
        co_return;
    if (platform::AnimationController *animator = PlayerAnimator(Context().GetScene()))
        animator->SetTrigger("Dance");
    confettiObject->SetOwnActive(true);
    // Collected first: each game-over death spawns its effect while the enemies are visited.
    std::vector<Enemy *> enemies;
    Context().GetScene().FindAll(enemies);
    for (Enemy *enemy : enemies)
        enemy->GameOverDeath();
    StopHelperRunning();
    EndLevelUpPause();
    CalculateResults();
    PayRun();
    // The run is already paid by this point, so leaving during the 3 seconds costs the player
    // nothing.
    co_await platform::Wait{kWinMenuDelay};
    winMenu->SetOwnActive(true);
}

platform::Routine GameOverMenu::EnableLoseMenu() {
    if (!BeginResults())
        co_return;
    if (platform::AnimationController *animator = PlayerAnimator(Context().GetScene()))
        animator->SetTrigger("Death");
    // On a loss the enemies stay in the scene, so they are sent to Idle instead of being killed as
    // on a win.
    Context().GetScene().ForEach<Enemy>([](Enemy &enemy) {
        if (platform::AnimationController *animator = enemy.Object().Get<platform::AnimationController>())
            animator->SetTrigger("Idle");
    });
    StopHelperRunning();
    EndLevelUpPause();
    CalculateResults();
    PayRun();
    co_await platform::Wait{kLoseMenuDelay};
    loseMenu->SetOwnActive(true);
}

bool GameOverMenu::BeginResults() {
    // One result per run: a boss and a player dying in the same frame would otherwise both stop and pay the run.
    // Without the player's movement a results sequence has already run.
    if (_resultsStarted || !Context().GetScene().FindSingle<PlayerMovement>())
        return false;
    // Never cleared here, so a later start of either routine on this object ends at once.
    _resultsStarted = true;
    return true;
}

void GameOverMenu::EndLevelUpPause() {
    CloseUpgradePanel();
    // The panel's opening may still come due later in this frame, before the progression is gone.
    _closeUpgradePanelLate = true;
}

void GameOverMenu::CloseUpgradePanel() const {
    // A death during the level-up pause would leave the game at time scale 0 with nothing left to end the pause,
    // and the lose panel waiting for game time that never passes.
    const PlayerProgress *progress = Context().GetScene().FindSingle<PlayerProgress>();
    // An open panel is the sign that the level-up pause is in force. When it is closed the time
    // scale is left alone, whoever set it.
    if (!progress || !progress->progressPanel || !progress->progressPanel->OwnActive())
        return;
    progress->progressPanel->SetOwnActive(false);
    Context().SetTimeScale(1.0f);
}

// Second half of EndLevelUpPause: acts in one late frame, then stays idle until the flag is set
// again.
void GameOverMenu::OnLateFrame() {
    if (!_closeUpgradePanelLate)
        return;
    _closeUpgradePanelLate = false;
    CloseUpgradePanel();
}

void GameOverMenu::StopHelperRunning() const {
    if (const Helper *helper = Context().GetScene().FindSingle<Helper>())
        if (platform::AnimationController *animator = helper->Sibling<platform::AnimationController>())
            animator->SetBool("isRunning", false);
}

// Removes what drives the run before touching the screen, then writes the tally into the labels.
void GameOverMenu::CalculateResults() {
    platform::Scene &scene = Context().GetScene();
    RemoveSingle<EnemySpawner>(scene);
    // Enemies act on the player through its movement: once it is gone they stop chasing and attacking.
    RemoveSingle<PlayerMovement>(scene);
    RemoveSingle<PlayerRotation>(scene);
    RemoveSingle<PlayerProgress>(scene);
    RemoveSingle<PlayerShooting>(scene);
    // The removals above take a single component and leave its object; the health bar goes with
    // its whole object.
    if (HealthBar *bar = scene.FindSingle<HealthBar>())
        scene.Remove(bar->Object());
    if (platform::Camera *camera = platform::Camera::Main())
        if (platform::AnimationController *animator = camera->Sibling<platform::AnimationController>())
            animator->SetEnabled(true);
    for (const platform::ObjectRef &hidden : disableObjects)
        hidden->SetOwnActive(false);
    ShowNumber(killsText, _kills);
    ShowNumber(moneyText, _money);
}

// Two fields share a name here: Money::_money is the total across runs, plain _money this run's
// earnings. A total of 200 with 35 earned becomes 235.
void GameOverMenu::PayRun() const {
    // A fortune at the top stays there rather than wrapping into a debt.
    Money::_money = AddSaturated(Money::_money, _money);
    // Money::OnFrame sees this flag, rewrites its label and stores the total; nothing is saved
    // here directly.
    Money::_refreshMoney = true;
}

void GameOverMenu::NextButton() {
    platform::Engine &engine = Context();
    engine.SetTimeScale(1.0f);
    // Level 2 leads to 3, and 3 wraps round to 1.
    const int next = MainMenu::NextLevel(engine.LevelIndex());
    // Saved so that the next launch resumes at the new level. Without a store the level still
    // loads, but is not remembered.
    if (platform::Store *store = engine.GetStore())
        store->SetInt(kLevelToLoadKey, next);
    engine.RequestLevel(next);
}

// Leaves the stored level as it is; the money paid when the results began is kept.
void GameOverMenu::RestartButton() {
    platform::Engine &engine = Context();
    engine.SetTimeScale(1.0f);
    engine.RequestLevel(engine.LevelIndex());
}

// Reports the first problem found. The three objects must start hidden because the results
// sequences reveal them by switching them on.
platform::Result<void> GameOverMenu::CheckContent() const {
    if (auto checked = CheckEntries("killsText", killsText); !checked)
        return checked;
    if (auto checked = CheckEntries("moneyText", moneyText); !checked)
        return checked;
    if (auto checked = CheckEntries("disableObjects", disableObjects); !checked)
        return checked;
    if (auto checked = CheckSet("winMenu", winMenu, true); !checked)
        return checked;
    if (auto checked = CheckSet("loseMenu", loseMenu, true); !checked)
        return checked;
    return CheckSet("confettiObject", confettiObject, true);
}
