// The bot's order of shop purchases, at the prices a shop asks.

#include "app/ShopPlan.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Asks ShopPlan::NextPurchase for the index of the next item to buy, or -1 to keep the money.
// Single shop states come first, each with its expected answer; then a loop plays the shop itself,
// paying, raising level and price, and asking again until -1.
TEST(ShopPlan, SpendsOnTheFirstStepNotReachedOrSavesForIt) {
    struct Case {
        const char *name;
        int money;
        std::array<int, 3> levels; // damage, attack speed, health
        std::array<int, 3> prices;
        int expected;
    };
    const Case cases[] = {
        {"fresh save, money enough", 40, {1, 1, 1}, {40, 40, 40}, ShopPlan::kDamage},
        {"one coin short", 39, {1, 1, 1}, {40, 40, 40}, -1},
        {"damage dearer than health: saves for damage", 50, {2, 1, 1}, {60, 40, 40}, -1},
        {"damage at 3: health next", 40, {3, 1, 1}, {80, 40, 40}, ShopPlan::kHealth},
        {"health at 2: damage to its cap", 500, {3, 1, 2}, {80, 40, 60}, ShopPlan::kDamage},
        {"damage and health at 3: fire rate", 500, {5, 1, 3}, {120, 40, 80}, ShopPlan::kAttackSpeed},
        {"fire rate at 3: health to its cap", 500, {5, 3, 3}, {120, 80, 80}, ShopPlan::kHealth},
        {"a level bought past the plan counts as reached", 500, {7, 1, 1}, {160, 40, 40}, ShopPlan::kHealth},
        {"all at their caps: nothing is worth buying", 100000, {5, 5, 5}, {120, 120, 120}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShopPlan::NextPurchase(c.money, c.levels, c.prices), c.expected);
    }
}

TEST(ShopPlan, RichPlayerBuysInThePlannedOrderAndStopsAtTheCaps) {
    // The game's shop: 40 for the first purchase, 20 more for each after it.
    std::array<int, 3> levels{1, 1, 1}, prices{40, 40, 40};
    int money = 100000;
    std::string order;
    // The bound turns a plan that never answers -1 into a failed comparison instead of an endless
    // loop.
    for (int guard = 0; guard < 100; ++guard) {
        const int next = ShopPlan::NextPurchase(money, levels, prices);
        if (next < 0)
            break;
        money -= prices[next];
        ++levels[next];
        prices[next] += 20;
        order += "DAH"[next];
    }
    // Damage to 3, health to 2, damage to 5, health to 3, attack speed to 3, health to 5, attack
    // speed to 5.
    EXPECT_EQ(order, "DDHDDHAAHHAA");
    EXPECT_EQ(levels, (std::array<int, 3>{5, 5, 5}));
    // Each item costs 40 + 60 + 80 + 100 = 280, so all three take 840.
    EXPECT_EQ(100000 - money, 3 * (4 * 40 + 20 * 6)) << "four purchases of each, as the shop's closed form prices them";
}

} // namespace
