#pragma once
// Counts every heap allocation of the process, malloc and operator new alike (operator new goes through malloc).
// Link AllocationCounter.cpp into a bench binary to use it.

#include <cstdint>

namespace bench {
std::uint64_t AllocationCount();
} // namespace bench
