#pragma once
// Two touching colliders: their serials in the key (lower one in the high half, so sorting by key sorts by the
// first, then the second), and their entries.

#include <cstdint>

namespace platform::bullet {

struct ContactPair {
    std::uint64_t key;
    int first;
    int second;
    std::uint32_t FirstSerial() const { return static_cast<std::uint32_t>(key >> 32); }
    std::uint32_t SecondSerial() const { return static_cast<std::uint32_t>(key & 0xffffffffu); }
};

} // namespace platform::bullet
