// Bullet's block pool: freed blocks are reused, and a reserve ahead makes room for a crowd that peaks higher than it
// did while warming up, so that the measured frames of a crowd reach the heap no more.

#include "platform/physics/bullet/BulletMemoryPool.h"
#include "support/CountedNew.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using platform::bullet::BulletMemoryPool;

// Larger than most of what Bullet asks for, so that the other tests of this binary hardly use the same size.
constexpr std::size_t kBlock = 6000;

struct Taken {
    std::vector<void *> blocks;

    // `count` blocks, each filled with its own pattern; the heap allocations that took.
    long Take(std::size_t count) {
        const long before = testsupport::AllocationsSoFar();
        for (std::size_t i = 0; i < count; ++i) {
            void *block = BulletMemoryPool::Allocate(kBlock, 16);
            blocks.push_back(block);
            std::memset(block, static_cast<int>(blocks.size() & 0xff), kBlock);
        }
        return testsupport::AllocationsSoFar() - before;
    }
    void GiveBack() {
        for (void *block : blocks)
            BulletMemoryPool::Free(block);
        blocks.clear();
    }
};

TEST(BulletMemoryPool, ACrowdPeakingAboveItsWarmUpTakesBlocksMadeAhead) {
    Taken taken;
    taken.blocks.reserve(1024);
    taken.Take(64);
    taken.GiveBack();
    EXPECT_EQ(taken.Take(64), 0) << "freed blocks are reused";
    taken.GiveBack();

    BulletMemoryPool::ReserveAhead(0.5f);
    EXPECT_EQ(taken.Take(96), 0) << "half as much again as the busiest moment is made ahead";
    std::vector<void *> sorted = taken.blocks;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sorted[i]) % 16, 0u);
        if (i > 0) {
            EXPECT_GE(static_cast<std::byte *>(sorted[i]) - static_cast<std::byte *>(sorted[i - 1]),
                      static_cast<std::ptrdiff_t>(kBlock))
                << "blocks made ahead never overlap";
        }
    }
    for (std::size_t i = 0; i < taken.blocks.size(); ++i)
        EXPECT_EQ(static_cast<const unsigned char *>(taken.blocks[i])[kBlock - 1], (i + 1) & 0xff)
            << "each block kept what was written to it";
    EXPECT_GT(taken.Take(400), 0) << "beyond the reserve, the pool grows as before";
    taken.GiveBack();
}

} // namespace
