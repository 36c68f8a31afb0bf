#pragma once
// The money total that carries over from run to run: loaded from the store, shown in a label and stored again
// whenever the shop or the results screens have changed it.

#include "platform/core/Behaviour.h"

namespace platform {
class UiText;
}

class Money : public platform::Behaviour {
    GAME_CLASS(Money, platform::Behaviour)
public:
    platform::Ref<platform::UiText> moneyText;

    // The player's money total, shared by every Money and changed by the shop and the results screens.
    static inline int _money = 0;
    // The total changed and must be shown and stored; stays set until the next level's set-up.
    static inline bool _refreshMoney = false;

    void OnFirstFrame() override;
    void OnFrame() override;
    platform::Result<void> CheckContent() const;

private:
    void ShowMoney() const;
};
