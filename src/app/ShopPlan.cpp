/*
 * Walks the fixed steps in order and answers for the first one whose level is not yet reached.
 */
#include "app/ShopPlan.h"

int ShopPlan::NextPurchase(int money, const std::array<int, kUpgrades> &levels,
                           const std::array<int, kUpgrades> &prices) {
    for (const Step &step : kSteps) {
        if (levels[step.upgrade] >= step.level)
            continue;
        return prices[step.upgrade] <= money ? step.upgrade : -1;
    }
    return -1;
}
