#include "platform/core/Routine.h"

#include "platform/core/SpareBuffers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace platform::routine_pool {
namespace {

// Frames are kept by size class (64-byte steps) and reused, so starting a routine in play allocates nothing once
// the pool is warm.
constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = 32;
// Frames are small; a meteor's hits start a flash on every enemy it reaches at once.
constexpr std::size_t kFewestFrames = 16;

struct Pool {
    std::vector<void *> free[kClasses];
    std::size_t made[kClasses] = {};
    // The most frames of the class live at once.
    std::size_t peak[kClasses] = {};
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    std::size_t live = 0;
};

Pool &Instance() {
    static Pool pool;
    return pool;
}

void Make(Pool &pool, std::size_t sizeClass, std::size_t frames) {
    const std::size_t bytes = sizeClass * kStep;
    // Uninitialised: frames never used are never touched, so they cost no memory (Allocate clears each frame).
    pool.blocks.push_back(std::unique_ptr<std::byte[]>(new std::byte[frames * bytes]));
    std::byte *block = pool.blocks.back().get();
    pool.made[sizeClass] += frames;
    // Room for every frame to come back: ending a routine never grows the list.
    pool.free[sizeClass].reserve(pool.made[sizeClass]);
    for (std::size_t i = frames; i-- > 0;)
        pool.free[sizeClass].push_back(block + i * bytes);
}

// A size class that ran dry grows by half of the frames it has, in one block: more routines at once than ever
// before, a little later in the run, still find their frames made.
void Refill(Pool &pool, std::size_t sizeClass) {
    Make(pool, sizeClass, std::max(kFewestFrames, pool.made[sizeClass] / 2));
}

} // namespace

void *Allocate(std::size_t size) {
    Pool &pool = Instance();
    ++pool.live;
    const std::size_t sizeClass = (size + kStep - 1) / kStep;
    if (sizeClass >= kClasses) {
        pool.blocks.push_back(std::make_unique<std::byte[]>(size));
        return pool.blocks.back().get();
    }
    auto &list = pool.free[sizeClass];
    if (list.empty())
        Refill(pool, sizeClass);
    void *memory = list.back();
    list.pop_back();
    pool.peak[sizeClass] = std::max(pool.peak[sizeClass], pool.made[sizeClass] - list.size());
    // Handed out zeroed, as a fresh block's memory always was.
    std::memset(memory, 0, sizeClass * kStep);
    return memory;
}

void Free(void *memory, std::size_t size) {
    Pool &pool = Instance();
    --pool.live;
    const std::size_t sizeClass = (size + kStep - 1) / kStep;
    if (sizeClass >= kClasses)
        return; // rare giant frames stay with the pool until exit
    pool.free[sizeClass].push_back(memory);
}

void ReserveAhead(float share) {
    Pool &pool = Instance();
    for (std::size_t sizeClass = 1; sizeClass < kClasses; ++sizeClass) {
        const std::size_t made = pool.made[sizeClass];
        const std::size_t peak = pool.peak[sizeClass];
        const std::size_t wanted = WithShareAhead(peak, share);
        if (wanted > made)
            Make(pool, sizeClass, wanted - made);
    }
}

std::size_t LiveFrames() {
    return Instance().live;
}

} // namespace platform::routine_pool
