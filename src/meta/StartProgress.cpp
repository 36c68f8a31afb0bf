/*
 * Runs the upgrade shop: creation pauses the game, loads three upgrades from the store and fills
 * their labels, and the play button sets time going again. Damage, attack speed and health share
 * one path, because Describe binds each one's fields, store keys and live value into an Upgrade
 * that Load, Purchase and ShowLevelAndPrice work on. OnFrame keeps the price sprites in step with
 * the money total. The label and image lookups can return null and their callers do not test for
 * it, so the level data must satisfy CheckContent.
 */
#include "meta/StartProgress.h"

#include "meta/Money.h"
#include "meta/SaturatingInt.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/store/Store.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "player/PlayerBullet.h"
#include "player/PlayerHealth.h"
#include "player/PlayerShooting.h"
#include "progression/UpgradeEffect.h"

#include <string>

namespace {

constexpr char kLevelPrefix[] = "LVL ";
constexpr std::size_t kLevelLabelChild = 1;
constexpr std::size_t kPriceImageChild = 0;
constexpr std::size_t kPriceLabelChild = 1;

// Null where the level data lacks the object or the child, so that the content check can name what is missing.
platform::SceneObject *ChildAt(const platform::SceneObject *object, std::size_t child) {
    return object && child < object->ChildCount() ? object->Child(child) : nullptr;
}

platform::SceneObject *ChildOf(const std::vector<platform::ObjectRef> &objects, int index, std::size_t child) {
    // A negative index turns into a huge unsigned number and fails the bounds test below, so it
    // gives null too.
    const auto at = static_cast<std::size_t>(index);
    return at < objects.size() ? ChildAt(objects[at].Get(), child) : nullptr;
}

} // namespace

// One upgrade's state, keys and effect: the three purchases and their loading differ only in these.
struct StartProgress::Upgrade {
    int index;
    // The references lead back to the component's fields and the live value, so writing through a
    // const Upgrade still changes them. An Upgrade must not outlive its StartProgress.
    int &level;
    int &price;
    float &value;
    // Added to the value per purchase (negative for attack speed: the cooldown gets shorter).
    float step;
    // The value in the level already loaded, corrected by a purchase.
    float &live;
    const char *levelKey;
    const char *priceKey;
    const char *valueKey;
};

GAME_REGISTER(StartProgress) {
    c.OnePerObject();
    c.Field("enoughMoneySprite", &StartProgress::enoughMoneySprite);
    c.Field("notEnoughMoneySprite", &StartProgress::notEnoughMoneySprite);
    c.Field("progressButtons", &StartProgress::progressButtons);
    c.Field("moneyContainers", &StartProgress::moneyContainers);
    c.Field("effectTexts", &StartProgress::effectTexts);
    c.Field("damageProgress", &StartProgress::damageProgress, platform::kAmountRange);
    c.Field("attackSpeedProgress", &StartProgress::attackSpeedProgress, platform::kSecondsRange);
    c.Field("healthProgress", &StartProgress::healthProgress, platform::kAmountRange);
    c.Field("progressPanel", &StartProgress::progressPanel);
    // Never below 0: a negative price, or one that falls, would make a purchase pay the player.
    c.Field("increasePriceValue", &StartProgress::increasePriceValue, platform::kAmountRange);
    c.Field("defaultDamage", &StartProgress::defaultDamage, platform::kAmountRange);
    c.Field("defaultAttackSpeed", &StartProgress::defaultAttackSpeed, platform::kSecondsRange);
    c.Field("defaultHealth", &StartProgress::defaultHealth, platform::kAmountRange);
    c.Field("defaultPrice", &StartProgress::defaultPrice, platform::kAmountRange);
    c.Operation("DamageProgress", &StartProgress::DamageProgress);
    c.Operation("AttackSpeedProgress", &StartProgress::AttackSpeedProgress);
    c.Operation("HealthProgress", &StartProgress::HealthProgress);
    c.Operation("PlayButton", &StartProgress::PlayButton);
    c.Check(&StartProgress::CheckContent);
}

// Index, keys and fields have to stay matched here: the index picks the button, price tag and
// effect line, and the keys name what is already in players' saves, so a renamed key would lose a
// bought upgrade.
StartProgress::Upgrade StartProgress::Describe(Kind kind) {
    switch (kind) {
    case Kind::Damage:
        return {0,           _damageLvl,    _damagePrice, _newDamage, damageProgress, PlayerBullet::_damage,
                "DamageLvl", "DamagePrice", "DamageValue"};
    case Kind::AttackSpeed:
        return {1,
                _attackSpeedLvl,
                _attackSpeedPrice,
                _newAttackSpeed,
                -attackSpeedProgress,
                PlayerShooting::timeToShoot,
                "AttackSpeedLvl",
                "AttackSpeedPrice",
                "AttackSpeedValue"};
    // Health is returned after the switch, so every path out of the function returns a value.
    case Kind::Health:
        break;
    }
    return {2,           _healthLvl,    _healthPrice, _newHealth, healthProgress, PlayerHealth::health,
            "HealthLvl", "HealthPrice", "HealthValue"};
}

void StartProgress::OnCreate() {
    // The shop is open and the game paused until the play button.
    Context().SetTimeScale(0.0f);
    // A creation set-up, so the player's first-frame set-ups already find the bought values.
    Load(Describe(Kind::Damage), defaultDamage);
    Load(Describe(Kind::AttackSpeed), defaultAttackSpeed);
    Load(Describe(Kind::Health), defaultHealth);
    // Labels come after loading, since the effect line is worked out from the loaded level and
    // value.
    for (Kind kind : {Kind::Damage, Kind::AttackSpeed, Kind::Health})
        ShowLevelAndPrice(Describe(kind));
}

void StartProgress::Load(const Upgrade &upgrade, float defaultValue) {
    platform::Store *store = Context().GetStore();
    // The level key alone decides whether the upgrade was saved before; without it all three
    // figures start from the defaults.
    if (store && store->HasKey(upgrade.levelKey)) {
        upgrade.level = StoredAtLeast(upgrade.levelKey, kFirstLevel, kFirstLevel);
        upgrade.value = store->GetFloat(upgrade.valueKey);
        // A price may be 0 but not less. The fallback is the default price, not the lowest allowed
        // one, so a damaged price does not make the upgrade free unless the default is 0.
        upgrade.price = StoredAtLeast(upgrade.priceKey, 0, defaultPrice);
        return;
    }
    upgrade.level = kFirstLevel;
    upgrade.price = defaultPrice;
    upgrade.value = defaultValue;
    if (!store)
        return;
    // All three keys are written at once, so the first purchase finds a value key and adds its
    // step to the stored default. The live value is not touched here.
    store->SetInt(upgrade.levelKey, kFirstLevel);
    store->SetFloat(upgrade.valueKey, upgrade.value);
    store->SetInt(upgrade.priceKey, upgrade.price);
}

// Needs a store, which it does not test for; Load calls it only after finding one.
int StartProgress::StoredAtLeast(const char *key, int lowest, int fallback) const {
    platform::Store &store = *Context().GetStore();
    const int stored = store.GetInt(key);
    if (stored >= lowest)
        return stored;
    // No purchase ever stores this, so the file was damaged; the rest of the save is still good.
    platform::Log::Warning("meta", std::string("stored ") + key + " " + std::to_string(stored) +
                                       " is damaged (it is never below " + std::to_string(lowest) + "); using " +
                                       std::to_string(fallback));
    // Stored back so that the next load reads a sound number and does not warn again.
    store.SetInt(key, fallback);
    return fallback;
}

void StartProgress::OnFrame() {
    for (Kind kind : {Kind::Damage, Kind::AttackSpeed, Kind::Health}) {
        const Upgrade upgrade = Describe(kind);
        // The same comparison as in Purchase, so sprite and purchase agree: with 50 money a price
        // of 50 counts as affordable, and 49 does not.
        const std::string &wanted = Money::_money < upgrade.price ? notEnoughMoneySprite : enoughMoneySprite;
        platform::UiImage *image = PriceImage(upgrade.index);
        // Compared first so that a steady shop copies no string.
        if (image->sprite != wanted)
            image->sprite = wanted;
    }
}

void StartProgress::DamageProgress() {
    Purchase(Describe(Kind::Damage));
}

void StartProgress::AttackSpeedProgress() {
    Purchase(Describe(Kind::AttackSpeed));
}

void StartProgress::HealthProgress() {
    Purchase(Describe(Kind::Health));
}

// Takes the money, raises level and price, then improves the value while the level allows it. With
// 120 money, a price of 50 and an increase of 25, one purchase leaves 70 money, level 2 and a
// price of 75, so a second one is refused.
void StartProgress::Purchase(const Upgrade &upgrade) {
    if (Money::_money < upgrade.price)
        return;
    // Paid before the price goes up, or the player would be charged the next price. The test above
    // keeps the total from falling below 0.
    Money::_money = SubtractSaturated(Money::_money, upgrade.price);
    Money::_refreshMoney = true;
    // At the top a level and a price stay there: wrapped, the next purchase would pay the player.
    upgrade.level = AddSaturated(upgrade.level, 1);
    upgrade.price = AddSaturated(upgrade.price, increasePriceValue);
    platform::Store *store = Context().GetStore();
    if (store) {
        store->SetInt(upgrade.levelKey, upgrade.level);
        store->SetInt(upgrade.priceKey, upgrade.price);
    }
    // The level is already the new one here, so purchases reaching levels 2 to 5 change the value.
    // A damage of 10 with a step of 5 goes 15, 20, 25, 30 and then stays at 30.
    if (upgrade.level <= kMaxValueLevel) {
        // A level key without its value key loaded 0; the value then starts again from the live one.
        if (store && store->HasKey(upgrade.valueKey))
            upgrade.value += upgrade.step;
        else
            upgrade.value = upgrade.live + upgrade.step;
        // Makes the purchase count in the level already loaded, without waiting for another load.
        upgrade.live = upgrade.value;
        if (store)
            store->SetFloat(upgrade.valueKey, upgrade.value);
    }
    // Last, so that the labels show the raised level, the next price and the effect of the next
    // purchase.
    ShowLevelAndPrice(upgrade);
}

void StartProgress::PlayButton() {
    // Undoes the pause set in OnCreate; hiding the panel alone would leave the game standing
    // still.
    Context().SetTimeScale(1.0f);
    progressPanel->SetOwnActive(false);
}

void StartProgress::ShowLevelAndPrice(const Upgrade &upgrade) const {
    LevelLabel(upgrade.index)->text = kLevelPrefix + std::to_string(upgrade.level);
    PriceLabel(upgrade.index)->text = std::to_string(upgrade.price);
    const auto at = static_cast<std::size_t>(upgrade.index);
    // Effect lines are optional, so an empty list is passed over. The two labels above are not,
    // and are written without a test.
    if (at < effectTexts.size())
        effectTexts[at]->text = EffectOf(upgrade);
}

std::string StartProgress::EffectOf(const Upgrade &upgrade) const {
    // From this level on a purchase no longer changes the value (see Purchase).
    if (upgrade.level >= kMaxValueLevel)
        return UpgradeEffect::kMaxLevel;
    const float next = upgrade.value + upgrade.step;
    // These numbers are the indexes given in Describe and must change together with them.
    switch (upgrade.index) {
    case 0:
        return UpgradeEffect::Added(upgrade.value, next, "damage");
    case 1:
        // Both arguments are cooldowns in seconds and the step is negative, so the next one is the
        // shorter: 0.5 with a step of -0.05 passes 0.5 and 0.45.
        return UpgradeEffect::RateUp(upgrade.value, next, "fire rate");
    default:
        return UpgradeEffect::Added(upgrade.value, next, "max health");
    }
}

platform::UiText *StartProgress::LevelLabel(int index) const {
    platform::SceneObject *label = ChildOf(progressButtons, index, kLevelLabelChild);
    return label ? label->Get<platform::UiText>() : nullptr;
}

platform::UiImage *StartProgress::PriceImage(int index) const {
    platform::SceneObject *tag = ChildOf(moneyContainers, index, kPriceImageChild);
    return tag ? tag->Get<platform::UiImage>() : nullptr;
}

platform::UiText *StartProgress::PriceLabel(int index) const {
    // The label hangs below the image, not beside it: container, its child 0, then that object's
    // child 1.
    platform::SceneObject *tag = ChildOf(moneyContainers, index, kPriceImageChild);
    platform::SceneObject *label = ChildAt(tag, kPriceLabelChild);
    return label ? label->Get<platform::UiText>() : nullptr;
}

platform::Result<void> StartProgress::CheckContent() const {
    // Counted before the children are looked up, so a short list is reported as such and not as a
    // missing child. Extra entries are accepted and left unused.
    if (progressButtons.size() < kUpgradeCount)
        return platform::Error{"progressButtons: needs " + std::to_string(kUpgradeCount) +
                               " purchase buttons (damage, attack speed, health), has " +
                               std::to_string(progressButtons.size())};
    if (moneyContainers.size() < kUpgradeCount)
        return platform::Error{"moneyContainers: needs " + std::to_string(kUpgradeCount) +
                               " price tags (damage, attack speed, health), has " +
                               std::to_string(moneyContainers.size())};
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string chains here.
    auto fault = [](const char *field, int index, const char *what) {
        // Gives messages such as "moneyContainers[1]: " followed by what is wrong, so the faulty
        // entry can be found in the level data.
        std::string message(field);
        message += '[';
        message += std::to_string(index);
        message += "]: ";
        message += what;
        return platform::Error{message};
    };
    // Uses the same lookups as the running shop, so content that passes here gives OnFrame and
    // ShowLevelAndPrice no null labels or images at load.
    for (int i = 0; i < kUpgradeCount; ++i) {
        if (!LevelLabel(i))
            return fault("progressButtons", i, "needs a child 1 with a UiText for the level label");
        if (!PriceImage(i))
            return fault("moneyContainers", i, "needs a child 0 with a UiImage for the price sprite");
        if (!PriceLabel(i))
            return fault("moneyContainers", i, "its child 0 needs a child 1 with a UiText for the price label");
    }
    // All or none: a partial list would pass the bounds test in ShowLevelAndPrice and leave some
    // buttons without a line.
    if (!effectTexts.empty() && effectTexts.size() != kUpgradeCount)
        return platform::Error{"effectTexts: needs none or " + std::to_string(kUpgradeCount) +
                               " effect labels (damage, attack speed, health), has " +
                               std::to_string(effectTexts.size())};
    for (std::size_t i = 0; i < effectTexts.size(); ++i)
        if (!effectTexts[i])
            return fault("effectTexts", static_cast<int>(i), "not set");
    if (enoughMoneySprite.empty())
        return platform::Error{"enoughMoneySprite: not set"};
    if (notEnoughMoneySprite.empty())
        return platform::Error{"notEnoughMoneySprite: not set"};
    if (!progressPanel)
        return platform::Error{"progressPanel: not set; the play button hides the shop panel"};
    return platform::Success();
}
