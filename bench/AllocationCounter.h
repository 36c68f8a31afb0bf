#pragma once
// Counts every heap allocation of the process, malloc and operator new alike (operator new goes through malloc).
// Link AllocationCounter.cpp into a bench binary to use it. Under AddressSanitizer it counts through the sanitizer's
// allocation hook instead, since malloc is the sanitizer's there.

#include <cstdint>

namespace bench {
std::uint64_t AllocationCount();
} // namespace bench
