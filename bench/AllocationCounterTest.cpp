// The benches' allocation counter sees every way of taking heap memory, in the release build (where it replaces
// malloc) and under AddressSanitizer (where it counts through the sanitizer's hook) alike.

#include "AllocationCounter.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Kept where the compiler must assume it is read, so no allocation below can be optimised away.
void *volatile escaped = nullptr;

void *Escape(void *memory) {
    escaped = memory;
    return memory;
}

struct Case {
    const char *name;
    void (*allocateAndFree)();
};

// Each case takes memory once and gives it back: one allocation, and the free not counted.
TEST(AllocationCounter, CountsEachAllocationOnce) {
    const Case cases[] = {
        {"malloc", [] { std::free(Escape(std::malloc(40))); }},
        {"calloc", [] { std::free(Escape(std::calloc(4, 10))); }},
        {"realloc", [] { std::free(Escape(std::realloc(nullptr, 40))); }},
        {"aligned_alloc", [] { std::free(Escape(std::aligned_alloc(64, 128))); }},
        {"aligned new",
         [] { ::operator delete (Escape(::operator new (128, std::align_val_t{64})), std::align_val_t{64}); }},
        {"new", [] { Escape(std::make_unique<int>(7).get()); }},
        {"vector", [] { Escape(std::vector<int>(100, 1).data()); }},
        {"string", [] { Escape(std::string(200, 'x').data()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = bench::AllocationCount();
        c.allocateAndFree();
        EXPECT_EQ(bench::AllocationCount() - before, 1u);
    }
}

} // namespace
