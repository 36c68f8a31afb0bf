// Money, prices and levels at the edges of their range: at the top they stay there instead of wrapping, and a stored
// value no purchase or pay-out could have written is treated as damage, while the rest of the save is kept.

#include "MetaFixture.h"
#include "meta/StartProgress.h"

#include <climits>
#include <string>

namespace metatest {
namespace {

class SavedValuesTest : public MetaTest {};

// The fortune goes into the store before the level loads, so the load hands it to Money. Adding
// the run's 100 to INT_MAX - 5 would pass the top by 95, so the total must stop at INT_MAX in
// memory, in the store and on the results label alike.
TEST_F(SavedValuesTest, APayOutAtTheTopKeepsTheFortuneThere) {
    const int cases[] = {INT_MAX - 5, INT_MAX};
    for (const int fortune : cases) {
        SCOPED_TRACE(fortune);
        store->SetInt("Money", fortune);
        LoadLevel(1);
        Play();
        GameOverMenu::_money = 100;
        PlayerDies();
        RunFrames(1);
        EXPECT_EQ(Money::_money, INT_MAX);
        EXPECT_EQ(StoredMoney(), INT_MAX);
        EXPECT_EQ(Text("Results/Total"), std::to_string(INT_MAX));
    }
}

TEST_F(SavedValuesTest, APurchaseAtTheTopOfAPriceOrALevelKeepsItThere) {
    struct Case {
        const char *name;
        int level;
        int price;
        int money;
        int levelAfter;
        int priceAfter;
    };
    // A purchase adds 50 to the price, so INT_MAX - 10 would overflow by 40 and ends at INT_MAX
    // instead. The money covers the price in all three rows, so the purchase goes through: 10 is
    // left in the first row, nothing in the other two.
    const Case cases[] = {
        {"price near the top", 7, INT_MAX - 10, INT_MAX, 8, INT_MAX},
        {"price at the top", 7, INT_MAX, INT_MAX, 8, INT_MAX},
        {"level at the top", INT_MAX, 100, 100, INT_MAX, 100 + kIncreasePrice},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store->SetInt("DamageLvl", c.level);
        store->SetInt("DamagePrice", c.price);
        store->SetInt("Money", c.money);
        LoadLevel(1);
        TapUi("Shop/DamageButton");
        EXPECT_EQ(store->GetInt("DamageLvl"), c.levelAfter);
        EXPECT_EQ(store->GetInt("DamagePrice"), c.priceAfter);
        EXPECT_EQ(Money::_money, c.money - c.price);
        EXPECT_EQ(Text("Shop/DamageButton/Level"), "LVL " + std::to_string(c.levelAfter));
        EXPECT_EQ(Text("Shop/DamageTag/Sprite/Price"), std::to_string(c.priceAfter));
    }
}

TEST_F(SavedValuesTest, ANegativePriceOrMoneyOrALevelBelowOneIsDamageAndOnlyThatKeyFallsBack) {
    struct Case {
        const char *key;
        int stored;
        int loaded;
    };
    const Case cases[] = {
        {"Money", -15, 0},
        {"DamagePrice", -500, kDefaultPrice},
        {"AttackSpeedPrice", INT_MIN, kDefaultPrice},
        {"HealthLvl", 0, 1},
        {"DamageLvl", -3, 1},
    };
    // The store outlives a round, so all three upgrades and the money are written again to undo
    // the damage of the round before. The damaged value goes in last, or the healthy ones would
    // overwrite it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // A save that played a while: every upgrade bought twice, then one value damaged.
        for (const char *upgrade : {"Damage", "AttackSpeed", "Health"}) {
            store->SetInt(std::string(upgrade) + "Lvl", 3);
            store->SetInt(std::string(upgrade) + "Price", 200);
            store->SetFloat(std::string(upgrade) + "Value", 42.0f);
        }
        store->SetInt("Money", 120);
        store->SetInt(c.key, c.stored);
        // Cleared before the load, so the count below covers the messages of this round alone.
        log.Clear();
        LoadLevel(1);
        RunFrames(1);
        EXPECT_EQ(store->GetInt(c.key), c.loaded);
        EXPECT_EQ(log.Count(std::string("stored ") + c.key + " " + std::to_string(c.stored) + " is damaged"), 1);
        for (const char *upgrade : {"Damage", "AttackSpeed", "Health"}) {
            const std::string level = std::string(upgrade) + "Lvl";
            const std::string price = std::string(upgrade) + "Price";
            if (level != c.key) {
                EXPECT_EQ(store->GetInt(level), 3) << level;
            }
            if (price != c.key) {
                EXPECT_EQ(store->GetInt(price), 200) << price;
            }
            EXPECT_EQ(store->GetFloat(std::string(upgrade) + "Value"), 42.0f) << upgrade;
        }
        // In the first row Money is itself the damaged key and its 120 was replaced by -15, so the
        // kept total is checked in the other rows.
        if (std::string(c.key) != "Money") {
            EXPECT_EQ(StoredMoney(), 120);
        }
    }
}

// Subtracting a price of -1000 would hand the player 1000. The price falls back to 100 instead, so
// 150 becomes 50 after the damage purchase and 43 after health at its stored 7, which is low but
// not negative and is therefore kept.
TEST_F(SavedValuesTest, ADamagedPriceNeverPaysThePlayerAndUnusualValuesStayAsTheyAre) {
    store->SetInt("DamageLvl", 2);
    store->SetInt("DamagePrice", -1000);
    // Prices and levels another level's shop could have set are merely unusual.
    store->SetInt("HealthLvl", 40);
    store->SetInt("HealthPrice", 7);
    store->SetInt("Money", 150);
    LoadLevel(1);
    TapUi("Shop/DamageButton");
    EXPECT_EQ(Money::_money, 150 - kDefaultPrice);
    TapUi("Shop/HealthButton");
    EXPECT_EQ(Money::_money, 150 - kDefaultPrice - 7);
    EXPECT_EQ(store->GetInt("HealthLvl"), 41);
    EXPECT_EQ(store->GetInt("HealthPrice"), 7 + kIncreasePrice);
    EXPECT_EQ(log.Count("is damaged"), 1) << "only the negative price";
}

TEST_F(SavedValuesTest, ANegativeTotalInPlayStillShowsItsSign) {
    LoadLevel(1);
    // Written straight into the running level, after the stored values were checked, so the
    // negative total stands. The refresh flag is raised by hand because no purchase runs here.
    Money::_money = -15;
    Money::_refreshMoney = true;
    RunFrames(1);
    EXPECT_EQ(Text("Shop/Total"), "-15");
}

} // namespace
} // namespace metatest
