#include "meta/Money.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/store/Store.h"
#include "platform/ui/UiText.h"

#include <cstdio>
#include <string>

namespace {

constexpr char kMoneyKey[] = "Money";

} // namespace

GAME_REGISTER(Money) {
    c.OnePerObject();
    c.Field("moneyText", &Money::moneyText);
    c.Check(&Money::CheckContent);
}

void Money::OnFirstFrame() {
    _refreshMoney = false;
    platform::Store *store = Context().GetStore();
    if (store && store->HasKey(kMoneyKey)) {
        _money = store->GetInt(kMoneyKey);
        // Purchases never take the total below 0 and pay-outs stop at the top, so a negative one is damage.
        if (_money < 0) {
            platform::Log::Warning("meta", "stored Money " + std::to_string(_money) +
                                               " is damaged (the total is never below 0); using 0");
            _money = 0;
            store->SetInt(kMoneyKey, _money);
        }
    } else {
        _money = 0;
        if (store)
            store->SetInt(kMoneyKey, _money);
    }
    ShowMoney();
}

void Money::OnFrame() {
    if (!_refreshMoney)
        return;
    ShowMoney();
    // Writing the value the key already holds is no change, so a steady total costs the store nothing.
    if (platform::Store *store = Context().GetStore())
        store->SetInt(kMoneyKey, _money);
}

void Money::ShowMoney() const {
    std::string &shown = moneyText->text;
    // Only a changed total builds a new text: the label is rewritten every frame once the total is dirty.
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%d", _money);
    if (shown.compare(0, std::string::npos, digits, static_cast<std::size_t>(length)) != 0)
        shown.assign(digits, static_cast<std::size_t>(length));
}

platform::Result<void> Money::CheckContent() const {
    if (!moneyText)
        return platform::Error{"moneyText: not set; the money total needs a label"};
    return platform::Success();
}
