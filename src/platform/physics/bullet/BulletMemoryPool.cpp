#include "platform/physics/bullet/BulletMemoryPool.h"

#include "platform/core/SpareBuffers.h"

#include <LinearMath/btAlignedAllocator.h>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::bullet {
namespace {

// Every block starts this far after its header, which keeps Bullet's 16-byte alignment.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kAlignment = 16;
// Size classes are powers of two from 32 to 64 KiB (header included); larger blocks go to the heap directly.
constexpr int kClasses = 12;
constexpr std::size_t kSmallest = 32;
constexpr std::uint32_t kLarge = 0xffffffffu;
// A class takes memory from the heap this much at a time (or one block, for the largest classes).
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock *next;
};

struct LargeBlock {
    std::unique_ptr<std::byte[]> memory;
    std::byte *block;
};

// Blocks of a chunk never handed out yet, taken in order: until then nothing writes to them, so room made ahead
// costs no memory.
struct Fresh {
    std::byte *next;
    std::size_t left;
};

struct Pool {
    FreeBlock *free[kClasses] = {};
    std::vector<Fresh> fresh[kClasses];
    // Blocks of each class made so far, out now, and out at once at most.
    std::size_t made[kClasses] = {};
    std::size_t out[kClasses] = {};
    std::size_t peak[kClasses] = {};
    std::vector<std::unique_ptr<std::byte[]>> chunks;
    std::vector<LargeBlock> large;
};

Pool &ThePool() {
    static Pool pool;
    return pool;
}

int ClassOf(std::size_t total) {
    std::size_t size = kSmallest;
    for (int c = 0; c < kClasses; ++c, size *= 2)
        if (total <= size)
            return c;
    return -1;
}

std::size_t ClassSize(int c) {
    return kSmallest << c;
}

void AddChunk(Pool &pool, int c, std::size_t count) {
    // Uninitialised, so that its untouched blocks stay out of the resident memory.
    pool.chunks.push_back(std::unique_ptr<std::byte[]>(new std::byte[count * ClassSize(c) + kAlignment]));
    auto start = reinterpret_cast<std::uintptr_t>(pool.chunks.back().get());
    start = (start + kAlignment - 1) / kAlignment * kAlignment;
    pool.fresh[c].push_back({reinterpret_cast<std::byte *>(start), count});
    pool.made[c] += count;
}

void Refill(Pool &pool, int c) {
    const std::size_t size = ClassSize(c);
    AddChunk(pool, c, size >= kChunkBytes ? 1 : kChunkBytes / size);
}

FreeBlock *TakeFresh(Pool &pool, int c) {
    if (pool.fresh[c].empty())
        Refill(pool, c);
    Fresh &fresh = pool.fresh[c].back();
    auto *block = reinterpret_cast<FreeBlock *>(fresh.next);
    fresh.next += ClassSize(c);
    if (--fresh.left == 0)
        pool.fresh[c].pop_back();
    return block;
}

std::uint32_t &HeaderOf(void *block) {
    return *reinterpret_cast<std::uint32_t *>(static_cast<std::byte *>(block) - kHeader);
}

#ifndef GAME_CHECKED_BUILD
void *AllocateForBullet(std::size_t size, int alignment) {
    return BulletMemoryPool::Allocate(size, alignment);
}

void FreeForBullet(void *block) {
    BulletMemoryPool::Free(block);
}

// Before main: no Bullet memory exists yet, so every block Bullet ever frees came from here.
[[maybe_unused]] const bool installed = (btAlignedAllocSetCustomAligned(&AllocateForBullet, &FreeForBullet), true);
#endif

} // namespace

void *BulletMemoryPool::Allocate(std::size_t size, int alignment) {
    Pool &pool = ThePool();
    const std::size_t align = std::max<std::size_t>(kAlignment, static_cast<std::size_t>(std::max(alignment, 1)));
    const int c = align == kAlignment ? ClassOf(size + kHeader) : -1;
    if (c < 0) {
        // Rare and large (a pair cache's array, a contact pool): a block of its own, found again on Free.
        pool.large.push_back({std::make_unique<std::byte[]>(size + kHeader + align), nullptr});
        auto start = reinterpret_cast<std::uintptr_t>(pool.large.back().memory.get()) + kHeader;
        start = (start + align - 1) / align * align;
        auto *block = reinterpret_cast<std::byte *>(start);
        pool.large.back().block = block;
        HeaderOf(block) = kLarge;
        return block;
    }
    FreeBlock *taken = pool.free[c];
    if (taken)
        pool.free[c] = taken->next;
    else
        taken = TakeFresh(pool, c);
    pool.peak[c] = std::max(pool.peak[c], ++pool.out[c]);
    std::byte *block = reinterpret_cast<std::byte *>(taken) + kHeader;
    HeaderOf(block) = static_cast<std::uint32_t>(c);
    return block;
}

void BulletMemoryPool::Free(void *block) {
    if (!block)
        return;
    Pool &pool = ThePool();
    const std::uint32_t c = HeaderOf(block);
    if (c == kLarge) {
        for (std::size_t i = pool.large.size(); i-- > 0;)
            if (pool.large[i].block == block) {
                pool.large[i] = std::move(pool.large.back());
                pool.large.pop_back();
                return;
            }
        return;
    }
    auto *freed = reinterpret_cast<FreeBlock *>(static_cast<std::byte *>(block) - kHeader);
    freed->next = pool.free[c];
    pool.free[c] = freed;
    --pool.out[c];
}

void BulletMemoryPool::ReserveAhead(float share) {
    Pool &pool = ThePool();
    for (int c = 0; c < kClasses; ++c) {
        const std::size_t wanted = WithShareAhead(pool.peak[c], share);
        if (wanted > pool.made[c])
            AddChunk(pool, c, wanted - pool.made[c]);
    }
}

} // namespace platform::bullet
