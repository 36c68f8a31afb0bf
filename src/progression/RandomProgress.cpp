/*
 * Runs a fresh draw on every enable: the holder's children before the fixed ones are switched off
 * and gathered as candidates, then one is picked at random for each slot until slots or candidates
 * run out. A picked button takes the slot's placement and is switched on, while the rest stay
 * hidden. The draw tests none of its references, so it relies on what CheckContent establishes.
 */
#include "progression/RandomProgress.h"

#include "platform/core/Engine.h"
#include "progression/UiPlacement.h"

#include <string>

GAME_REGISTER(RandomProgress) {
    c.OnePerObject();
    c.Field("spawnPoints", &RandomProgress::spawnPoints);
    c.Field("disableObjects", &RandomProgress::disableObjects);
    c.Check(&RandomProgress::CheckContent);
}

void RandomProgress::OnEnable() {
    for (const platform::ObjectRef &hidden : disableObjects)
        hidden->SetOwnActive(false);

    const platform::SceneObject &holder = Object();
    // Adding kFixedChildren to i, not subtracting it from the unsigned child count, keeps a holder
    // with fewer than four children from wrapping round to a huge bound. With 9 children, indices
    // 0 to 4 are candidates.
    for (std::size_t i = 0; i + kFixedChildren < holder.ChildCount(); ++i) {
        platform::SceneObject *candidate = holder.Child(i);
        candidate->SetOwnActive(false);
        spawnObjects.emplace_back(candidate);
    }

    platform::Random &random = Context().GetRandom();
    for (const platform::Ref<platform::UiRect> &slot : spawnPoints) {
        // Fewer buttons left than slots: the remaining slots stay empty.
        if (spawnObjects.empty())
            break;
        const int drawn = random.Range(0, static_cast<int>(spawnObjects.size()));
        platform::SceneObject &button = *spawnObjects[static_cast<std::size_t>(drawn)];
        TakePlacement(button, *slot);
        button.SetOwnActive(true);
        // Taking the drawn entry out keeps one button from landing on two slots in the same draw.
        spawnObjects.erase(spawnObjects.begin() + drawn);
    }
    spawnObjects.clear();
}

platform::Result<void> RandomProgress::CheckContent() const {
    for (std::size_t i = 0; i < spawnPoints.size(); ++i)
        if (!spawnPoints[i])
            return platform::Error{"spawnPoints: slot " + std::to_string(i) + " is not set"};
    for (std::size_t i = 0; i < disableObjects.size(); ++i)
        if (!disableObjects[i])
            return platform::Error{"disableObjects: entry " + std::to_string(i) + " is not set"};
    const platform::SceneObject &holder = Object();
    if (holder.ChildCount() < kFixedChildren)
        return platform::Error{"spawnPoints: the button holder needs the upgrade buttons followed by " +
                               std::to_string(kFixedChildren) + " fixed children, but it has only " +
                               std::to_string(holder.ChildCount()) + " children"};
    for (std::size_t i = 0; i + kFixedChildren < holder.ChildCount(); ++i)
        if (!holder.Child(i)->Get<platform::UiRect>())
            return platform::Error{"spawnPoints: the upgrade button \"" + holder.Child(i)->Name() +
                                   "\" has no UiRect to place on a slot"};
    return platform::Success();
}
