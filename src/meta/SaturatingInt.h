#pragma once
// Money, prices and levels stop at the ends of an int instead of wrapping: a fortune that wrapped past the top would
// turn into a debt, and a wrapped price into a purchase that pays the player.

#include <algorithm>
#include <climits>
#include <cstdint>

inline int AddSaturated(int a, int b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<int>(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX));
}

inline int SubtractSaturated(int a, int b) {
    const std::int64_t difference = static_cast<std::int64_t>(a) - b;
    return static_cast<int>(std::clamp<std::int64_t>(difference, INT_MIN, INT_MAX));
}
