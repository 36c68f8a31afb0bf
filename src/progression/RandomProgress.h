#pragma once
// The upgrade offer: every time the upgrade panel opens, draws the available upgrade buttons at random onto the
// offer slots. Sits on the button holder, whose children are the remaining upgrade buttons and then four fixed ones.

#include "platform/core/Behaviour.h"

#include <vector>

namespace platform {
class UiRect;
}

class RandomProgress : public platform::Behaviour {
    GAME_CLASS(RandomProgress, platform::Behaviour)
public:
    // The offer slots; one drawn button goes on each, in order.
    std::vector<platform::Ref<platform::UiRect>> spawnPoints;
    // Hidden whenever the panel opens; the upgrade choice shows them again.
    std::vector<platform::ObjectRef> disableObjects;

    // The candidates of the draw under way; empty outside the enable step.
    std::vector<platform::ObjectRef> spawnObjects;

    // The holder's last children that are never offered, hidden or moved.
    static constexpr std::size_t kFixedChildren = 4;

    void OnEnable() override;
    platform::Result<void> CheckContent() const;
};
