// What a playable level as a whole must hold, checked once it is built: one player, one health, one results
// screen; and a shot interval that stays above zero at every upgrade the shop and the run can stack.

#include "meta/GameOverMenu.h"
#include "meta/StartProgress.h"
#include "platform/content/LevelChecks.h"
#include "platform/core/SceneObject.h"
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
    platform::AddLevelCheck(&ShotIntervalStaysAboveZero);
    return true;
}();

} // namespace
