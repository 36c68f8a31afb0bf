#pragma once
// The order in which the bot spends shop money, as (upgrade, level to reach) steps taken in turn:
//   1. damage to level 3          (+3 on 10 is the most a coin buys: every kill comes sooner)
//   2. health to level 2          (+25 on 100: one more mistake survived)
//   3. damage to level 5          (its cap: a purchase above level 5 no longer changes the value)
//   4. health to level 3
//   5. fire rate to level 3       (0.04 s off 0.5 s is the smallest gain per coin)
//   6. health to level 5
//   7. fire rate to level 5
// The first step not yet reached is the one the money goes to: when its price is more than the money, the bot saves
// up for it rather than buying a later step that happens to be cheaper. Nothing is bought above level 5.

#include <array>

class ShopPlan {
public:
    // Shop buttons in the shop's own order.
    enum Upgrade { kDamage = 0, kAttackSpeed = 1, kHealth = 2 };
    static constexpr int kUpgrades = 3;

    struct Step {
        Upgrade upgrade;
        int level;
    };
    static constexpr std::array<Step, 7> kSteps{
        {{kDamage, 3}, {kHealth, 2}, {kDamage, 5}, {kHealth, 3}, {kAttackSpeed, 3}, {kHealth, 5}, {kAttackSpeed, 5}}};

    // The upgrade to buy next with this money, at these levels and prices (as the shop shows them), or -1 when the
    // money is better kept.
    static int NextPurchase(int money, const std::array<int, kUpgrades> &levels,
                            const std::array<int, kUpgrades> &prices);
};
