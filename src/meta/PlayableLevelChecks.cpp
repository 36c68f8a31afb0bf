// What a level as a whole must hold, checked once it is built. Every level the routing loads either forwards (the
// start level's MainMenu) or is played (the shop, StartProgress, opens it); a level with no behaviour at all does
// neither and would show a still screen forever. A playable level holds one player, one health, one results screen,
// a button that starts the run from the shop and a camera to see it through; and a shot interval that stays above
// zero at every upgrade the shop and the run can stack.

#include "enemies/EnemySpawner.h"
#include "meta/GameOverMenu.h"
#include "meta/MainMenu.h"
#include "meta/StartProgress.h"
#include "platform/content/LevelChecks.h"
#include "platform/core/SceneObject.h"
#include "platform/graphics/Camera.h"
#include "platform/ui/UiButton.h"
#include "player/PlayerHealth.h"
#include "player/PlayerMovement.h"
#include "progression/PlayerProgress.h"

#include <string>

namespace {

// Purchases change a value while its level stays at 5 or less: four of them from level 1; the run allows four
// choices of each upgrade.
constexpr int kShopPurchasesThatCount = 4;
constexpr int kRunChoices = 4;

template <typename T> T *FirstIn(platform::SceneObject &object) {
    if (T *own = object.Get<T>())
        return own;
    for (std::size_t i = 0; i < object.ChildCount(); ++i)
        if (T *found = FirstIn<T>(*object.Child(i)))
            return found;
    return nullptr;
}

template <typename T> T *FirstIn(const std::vector<platform::SceneObject *> &roots) {
    for (platform::SceneObject *root : roots)
        if (T *found = FirstIn<T>(*root))
            return found;
    return nullptr;
}

// Whether some component of class T in the trees passes `test`.
template <typename T, typename Test> bool AnyIn(const platform::SceneObject &object, const Test &test) {
    for (const platform::Component *component : object.Components())
        if (component->Reflected().IsA(platform::ClassOf<T>()) && test(static_cast<const T &>(*component)))
            return true;
    for (std::size_t i = 0; i < object.ChildCount(); ++i)
        if (AnyIn<T>(*object.Child(i), test))
            return true;
    return false;
}

template <typename T, typename Test> bool AnyIn(const std::vector<platform::SceneObject *> &roots, const Test &test) {
    for (const platform::SceneObject *root : roots)
        if (AnyIn<T>(*root, test))
            return true;
    return false;
}

platform::Result<void> PlaysOrForwards(const std::vector<platform::SceneObject *> &roots) {
    const std::size_t shops = platform::CountInTrees(roots, platform::ClassOf<StartProgress>());
    const std::size_t forwards = platform::CountInTrees(roots, platform::ClassOf<MainMenu>());
    if (shops == 0 && forwards == 0 && platform::CountInTrees(roots, platform::ClassOf<platform::Behaviour>()) == 0)
        return platform::Error{"a level holds the shop (StartProgress) of a playable level or the MainMenu of the "
                               "start level; this one holds no behaviour at all, so it can neither be played nor "
                               "forward"};
    if (shops > 1 || forwards > 1 || (shops == 1 && forwards == 1))
        return platform::Error{"a level holds one StartProgress (a playable level) or one MainMenu (the start "
                               "level); this one holds " +
                               std::to_string(shops) + " and " + std::to_string(forwards)};
    return platform::Success();
}

platform::Result<void> ARunCanStartAndBeSeen(const std::vector<platform::SceneObject *> &roots) {
    const StartProgress *shop = FirstIn<StartProgress>(roots);
    if (!shop)
        return platform::Success();
    // The shop pauses the game at its creation; only its play button lets time run.
    if (!AnyIn<platform::UiButton>(roots, [&](const platform::UiButton &button) {
            return button.operation == "PlayButton" && button.target.Get() == shop;
        }))
        return platform::Error{shop->Object().Name() +
                               " > StartProgress: no UiButton calls its PlayButton, so the run could never start"};
    if (!AnyIn<platform::Camera>(roots, [](const platform::Camera &camera) { return camera.isMain; }))
        return platform::Error{"a playable level holds a Camera with isMain set; this one holds none"};
    if (platform::CountInTrees(roots, platform::ClassOf<EnemySpawner>()) > 1 ||
        platform::CountInTrees(roots, platform::ClassOf<PlayerProgress>()) > 1)
        return platform::Error{"a playable level holds at most one EnemySpawner and one PlayerProgress"};
    return platform::Success();
}

platform::Result<void> OnePlayerOneHealthOneResults(const std::vector<platform::SceneObject *> &roots) {
    const std::size_t movements = platform::CountInTrees(roots, platform::ClassOf<PlayerMovement>());
    const std::size_t healths = platform::CountInTrees(roots, platform::ClassOf<PlayerHealth>());
    const std::size_t menus = platform::CountInTrees(roots, platform::ClassOf<GameOverMenu>());
    // Every playable level holds the shop; a level without one (the start level, a test's partial scene) may leave
    // pieces out, but never holds two of them.
    const bool playable = platform::CountInTrees(roots, platform::ClassOf<StartProgress>()) > 0;
    if (playable ? (movements == 1 && healths == 1 && menus == 1) : (movements <= 1 && healths <= 1 && menus <= 1))
        return platform::Success();
    return platform::Error{"a playable level holds exactly one PlayerMovement, one PlayerHealth and one "
                           "GameOverMenu; this one holds " +
                           std::to_string(movements) + ", " + std::to_string(healths) + " and " +
                           std::to_string(menus)};
}

platform::Result<void> ShotIntervalStaysAboveZero(const std::vector<platform::SceneObject *> &roots) {
    const StartProgress *shop = FirstIn<StartProgress>(roots);
    if (!shop)
        return platform::Success();
    // Without the run's progression there are no in-run choices to stack.
    const PlayerProgress *progress = FirstIn<PlayerProgress>(roots);
    const float runStep = progress ? progress->attackSpeedProgress : 0.0f;
    const float shortest =
        shop->defaultAttackSpeed - kShopPurchasesThatCount * shop->attackSpeedProgress - kRunChoices * runStep;
    if (shortest > 0.0f)
        return platform::Success();
    return platform::Error{shop->Object().Name() +
                           " > StartProgress.attackSpeedProgress: after four purchases and four choices of attack "
                           "speed in a run the shot interval would be " +
                           std::to_string(shortest) + " s (defaultAttackSpeed " +
                           std::to_string(shop->defaultAttackSpeed) + " - 4 x " +
                           std::to_string(shop->attackSpeedProgress) + " - 4 x PlayerProgress.attackSpeedProgress " +
                           std::to_string(runStep) + "); it must stay above 0"};
}

[[maybe_unused]] const bool registered = [] {
    platform::AddLevelCheck(&OnePlayerOneHealthOneResults);
    platform::AddLevelCheck(&PlaysOrForwards);
    platform::AddLevelCheck(&ARunCanStartAndBeSeen);
    platform::AddLevelCheck(&ShotIntervalStaysAboveZero);
    return true;
}();

} // namespace
