// The upgrade shop and the stored upgrade values it loads, buys and publishes.

#include "MetaFixture.h"
#include "meta/StartProgress.h"
#include "player/PlayerBullet.h"
#include "player/PlayerShooting.h"

#include <string>
#include <vector>

namespace metatest {
namespace {

// One row per upgrade, so the tests can run the same checks on all three. The live pointer leads
// to a static value of the game that outlives a level, so it stays valid across the loads a test
// makes.
struct UpgradeCase {
    const char *name;
    const char *button;
    const char *tag;
    const char *levelKey;
    const char *priceKey;
    const char *valueKey;
    float defaultValue;
    // Signed: attack speed purchases shorten the cooldown.
    float step;
    // The value the purchase corrects in the level already loaded.
    float *live;
};

const UpgradeCase kUpgrades[] = {
    {"damage", "Shop/DamageButton", "Shop/DamageTag", "DamageLvl", "DamagePrice", "DamageValue", kDefaultDamage,
     kDamageStep, &PlayerBullet::_damage},
    {"attack speed", "Shop/AttackSpeedButton", "Shop/AttackSpeedTag", "AttackSpeedLvl", "AttackSpeedPrice",
     "AttackSpeedValue", kDefaultAttackSpeed, -kAttackSpeedStep, &PlayerShooting::timeToShoot},
    {"health", "Shop/HealthButton", "Shop/HealthTag", "HealthLvl", "HealthPrice", "HealthValue", kDefaultHealth,
     kHealthStep, &PlayerHealth::health},
};

std::string LevelLabel(const UpgradeCase &c) {
    return std::string(c.button) + "/Level";
}
std::string PriceLabel(const UpgradeCase &c) {
    return std::string(c.tag) + "/Sprite/Price";
}
std::string PriceSprite(const UpgradeCase &c) {
    return std::string(c.tag) + "/Sprite";
}

class ShopTest : public MetaTest {
protected:
    // The money has to be in the store before the load, because the shop's total is read from
    // there when the level starts.
    void OpenShopWith(int money) {
        store->SetInt("Money", money);
        LoadLevel(1);
    }
};

// Nothing is stored beforehand, so the load itself must write level, price and value for the three
// upgrades, nine keys in all. The labels, the published statics and the player are then checked
// against the same defaults.
TEST_F(ShopTest, FirstLaunchCreatesTheNineKeysAndPausesOnTheShop) {
    LoadLevel(1);
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    EXPECT_TRUE(Shown("Shop"));
    for (const UpgradeCase &c : kUpgrades) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store->GetInt(c.levelKey), 1);
        EXPECT_EQ(store->GetInt(c.priceKey), kDefaultPrice);
        EXPECT_TRUE(store->HasKey(c.valueKey));
        EXPECT_EQ(store->GetFloat(c.valueKey), c.defaultValue);
        EXPECT_EQ(Text(LevelLabel(c)), "LVL 1");
        EXPECT_EQ(Text(PriceLabel(c)), "100");
        EXPECT_EQ(Sprite(PriceSprite(c)), kNotEnoughSprite) << "a first launch has no money";
    }
    EXPECT_EQ(StartProgress::_newDamage, kDefaultDamage);
    EXPECT_EQ(StartProgress::_newHealth, kDefaultHealth);
    // The player's set-ups ran while paused and took the bought values.
    EXPECT_EQ(PlayerHealth::health, kDefaultHealth);
    EXPECT_EQ(PlayerShooting::timeToShoot, kDefaultAttackSpeed);
    // A frame runs before the store is reopened so that the new keys are saved first; the values
    // read afterwards then show what was kept.
    RunFrames(1);
    ReopenStore();
    EXPECT_EQ(store->GetInt("HealthLvl"), 1);
    EXPECT_EQ(store->GetFloat("AttackSpeedValue"), kDefaultAttackSpeed);
    EXPECT_EQ(store->GetInt("Money"), 0);
}

// After n purchases the level is 1 + n and the price is 100 + 50 * n, while the value moves by one
// step for the first four purchases and then stands still. Money is exactly enough for six, so the
// last one also proves that a price equal to the total is accepted.
TEST_F(ShopTest, PurchasesFollowTheClosedFormAndStopChangingTheValueAboveLevelFive) {
    // Six purchases: 100 + 150 + 200 + 250 + 300 + 350.
    constexpr int kPurchases = 6;
    constexpr int kAllSix = 1350;
    // Each upgrade has keys of its own, so one store serves all three.
    for (const UpgradeCase &c : kUpgrades) {
        SCOPED_TRACE(c.name);
        OpenShopWith(kAllSix);
        float expected = c.defaultValue;
        for (int n = 1; n <= kPurchases; ++n) {
            TapUi(c.button);
            // Purchase n takes the level from n to n + 1, so the fourth reaches level five and is
            // the last to change the value. The fifth and sixth still cost 300 and 350. The steps
            // are added one at a time because the comparisons below are exact, and a single
            // multiplication could round differently.
            if (n <= 4)
                expected += c.step;
            EXPECT_EQ(Text(LevelLabel(c)), "LVL " + std::to_string(1 + n));
            EXPECT_EQ(Text(PriceLabel(c)), std::to_string(kDefaultPrice + n * kIncreasePrice));
            EXPECT_EQ(store->GetFloat(c.valueKey), expected) << "after purchase " << n;
            EXPECT_EQ(*c.live, expected) << "the live value follows the purchase at once";
        }
        EXPECT_EQ(Money::_money, 0);
        EXPECT_EQ(StoredMoney(), 0) << "the shop's Money stores the spent total";
        EXPECT_EQ(store->GetInt(c.levelKey), 7);
        EXPECT_EQ(store->GetInt(c.priceKey), 400);
        // Without money the button does nothing.
        TapUi(c.button);
        EXPECT_EQ(store->GetInt(c.levelKey), 7);
        EXPECT_EQ(Text(LevelLabel(c)), "LVL 7");
    }
}

// With 99 the tap must change nothing; with 100 it must buy the level and leave zero. The level is
// loaded again in between so that the shop takes up the new total.
TEST_F(ShopTest, ThePriceIsTheExactThreshold) {
    OpenShopWith(kDefaultPrice - 1);
    TapUi("Shop/DamageButton");
    EXPECT_EQ(store->GetInt("DamageLvl"), 1);
    EXPECT_EQ(Money::_money, kDefaultPrice - 1);

    store->SetInt("Money", kDefaultPrice);
    LoadLevel(1);
    TapUi("Shop/DamageButton");
    EXPECT_EQ(store->GetInt("DamageLvl"), 2);
    EXPECT_EQ(Money::_money, 0);
}

// Sprites are compared after a frame has run, since the tags are brought up to date in the frame
// step and not by the tap itself.
TEST_F(ShopTest, PriceTagsFollowTheTotalAtTheNextFrameStep) {
    OpenShopWith(200);
    RunFrames(1);
    for (const UpgradeCase &c : kUpgrades)
        EXPECT_EQ(Sprite(PriceSprite(c)), kEnoughSprite) << c.name;

    // 100 left: the next damage level costs 150, the others still 100.
    TapUi("Shop/DamageButton");
    RunFrames(1);
    EXPECT_EQ(Sprite("Shop/DamageTag/Sprite"), kNotEnoughSprite);
    EXPECT_EQ(Sprite("Shop/AttackSpeedTag/Sprite"), kEnoughSprite);
    EXPECT_EQ(Sprite("Shop/HealthTag/Sprite"), kEnoughSprite);

    // Another upgrade's purchase empties the total: every tag turns.
    TapUi("Shop/HealthButton");
    RunFrames(1);
    for (const UpgradeCase &c : kUpgrades)
        EXPECT_EQ(Sprite(PriceSprite(c)), kNotEnoughSprite) << c.name;
}

// Fire rate is the inverse of the cooldown, so equal cuts of 0.1 s give growing percentages: 0.5 /
// 0.4 is 1.25, 0.4 / 0.3 about 1.33, 0.3 / 0.2 is 1.5 and 0.2 / 0.1 is 2.
TEST_F(ShopTest, EachButtonSaysWhatTheNextPurchaseDoesUntilTheValueStopsChanging) {
    // Damage 10 (+5), volleys every 0.5 s (-0.1), health 100 (+20); the fourth purchase is the last that counts.
    struct Case {
        const char *button;
        const char *lines[5];
    };
    const Case cases[] = {
        {"Shop/DamageButton", {"+5 damage", "+5 damage", "+5 damage", "+5 damage", "MAX LEVEL"}},
        {"Shop/AttackSpeedButton",
         {"fire rate +25%", "fire rate +33%", "fire rate +50%", "fire rate +100%", "MAX LEVEL"}},
        {"Shop/HealthButton", {"+20 max health", "+20 max health", "+20 max health", "+20 max health", "MAX LEVEL"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        OpenShopWith(10000);
        const std::string effect = std::string(c.button) + "/Effect";
        // The line is read before the tap because it announces the coming purchase: four taps
        // reach level five, so the fifth reading is already MAX LEVEL. That fifth tap still buys,
        // as the five cost 1000 of the 10000.
        for (int n = 0; n < 5; ++n) {
            EXPECT_EQ(Text(effect), c.lines[n]) << "after " << n << " purchases";
            TapUi(c.button);
        }
        EXPECT_EQ(Text(effect), "MAX LEVEL") << "levels beyond still cost money but change nothing";
    }
}

// The steps are overridden in the level's content, so lines built from the usual constants would
// fail here. For attack speed 0.5 / 0.45 is about 1.11, shown as 11%.
TEST_F(ShopTest, TheLinesComeFromTheContentsSteps) {
    WriteContent("levels/2.json", R"({"objects": [{"id": "arena", "name": "Arena", "template": "meta/Arena",
        "overrides": {"Canvas/Shop": {"components": {"StartProgress": {
            "damageProgress": 8, "attackSpeedProgress": 0.05, "healthProgress": 35}}}}}]})");
    LoadLevel(2);
    EXPECT_EQ(Text("Shop/DamageButton/Effect"), "+8 damage");
    EXPECT_EQ(Text("Shop/AttackSpeedButton/Effect"), "fire rate +11%") << "0.5 s becoming 0.45 s";
    EXPECT_EQ(Text("Shop/HealthButton/Effect"), "+35 max health");
}

// The first load has already written all nine keys, including those of health, which is not bought
// here. The second level's defaults differ widely from the stored values, so a default that
// slipped in would show at once: health would read 999 instead of 100.
TEST_F(ShopTest, ALaterLoadReadsBackTheStoreWhateverItsDefaults) {
    OpenShopWith(250);
    TapUi("Shop/DamageButton");
    TapUi("Shop/AttackSpeedButton");
    WriteContent("levels/2.json", R"({"objects": [{"id": "arena", "name": "Arena", "template": "meta/Arena",
        "overrides": {"Canvas/Shop": {"components": {"StartProgress": {
            "defaultDamage": 99, "defaultAttackSpeed": 9, "defaultHealth": 999, "defaultPrice": 7}}}}}]})");
    LoadLevel(2);
    EXPECT_EQ(Text("Shop/DamageButton/Level"), "LVL 2");
    EXPECT_EQ(Text("Shop/DamageTag/Sprite/Price"), "150");
    EXPECT_EQ(Text("Shop/AttackSpeedButton/Level"), "LVL 2");
    EXPECT_EQ(Text("Shop/HealthButton/Level"), "LVL 1");
    EXPECT_EQ(Text("Shop/HealthTag/Sprite/Price"), "100");
    EXPECT_EQ(StartProgress::_newDamage, kDefaultDamage + kDamageStep);
    EXPECT_EQ(StartProgress::_newHealth, kDefaultHealth);
    EXPECT_EQ(PlayerShooting::timeToShoot, kDefaultAttackSpeed - kAttackSpeedStep);
    EXPECT_EQ(Text("Shop/Total"), "50") << "250 less two purchases of 100";
}

// The level key marks the upgrade as stored, so its default is not filled in and the absent value
// reads as zero. The purchase then builds on the 7 the bullets deal at that moment and gives 12;
// starting from the loaded zero would give 5.
TEST_F(ShopTest, ALevelKeyWithoutItsValueLoadsZeroAndThePurchaseStartsFromTheLiveValue) {
    store->SetInt("DamageLvl", 2);
    store->SetInt("DamagePrice", 150);
    OpenShopWith(150);
    EXPECT_EQ(StartProgress::_newDamage, 0.0f);
    EXPECT_FALSE(store->HasKey("DamageValue"));
    // What the bullets deal in this level, as a shot would have set it.
    PlayerBullet::_damage = 7.0f;
    TapUi("Shop/DamageButton");
    EXPECT_EQ(StartProgress::_newDamage, 7.0f + kDamageStep);
    EXPECT_EQ(PlayerBullet::_damage, 7.0f + kDamageStep);
    EXPECT_EQ(store->GetFloat("DamageValue"), 7.0f + kDamageStep);
}

// The purchase adds 20 to the health in play, making 120, while the component's maximum in the
// loaded level stays at 100.
TEST_F(ShopTest, HealthBoughtInTheShopRaisesTheCurrentHealthButNotTheMaximum) {
    OpenShopWith(kDefaultPrice);
    TapUi("Shop/HealthButton");
    EXPECT_EQ(PlayerHealth::health, kDefaultHealth + kHealthStep);
    EXPECT_EQ(scene().FindSingle<PlayerHealth>()->maxHealth, kDefaultHealth);
}

// The total of 1000 would pay for the upgrade, so the unchanged level and money show that the
// hidden button refused the tap, not the price.
TEST_F(ShopTest, PlayResumesTheGameAndClosesTheShop) {
    OpenShopWith(1000);
    Play();
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    EXPECT_FALSE(Shown("Shop"));
    EXPECT_TRUE(Shown("PlayHud"));
    // The hidden buttons take no more taps.
    TapUi("Shop/DamageButton");
    EXPECT_EQ(store->GetInt("DamageLvl"), 1);
    EXPECT_EQ(Money::_money, 1000);
}

} // namespace
} // namespace metatest
