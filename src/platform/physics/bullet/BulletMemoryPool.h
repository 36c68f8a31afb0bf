#pragma once
// Where Bullet's heap memory comes from: blocks of a few sizes, each size with its own free list, so that the objects
// a physics world makes and drops as things spawn and go (bodies, collision objects, shapes, broadphase proxies and
// tree nodes, contact manifolds beyond the pool) reuse freed memory once the game is warm instead of going to the
// heap every frame.
//
// Installed for the whole process before the first Bullet allocation (BulletMemoryPool.cpp does it at start-up).
// Checked builds (sanitizers, debug) leave Bullet on the heap, so that its memory faults stay visible. Single-
// threaded, as the physics world is.

#include <cstddef>

namespace platform::bullet {

class BulletMemoryPool {
public:
    static void *Allocate(std::size_t size, int alignment);
    static void Free(void *block);
    // Blocks for `share` more than were out at once so far in each size, made now (a crowd's warm-up end): a crowd
    // that later peaks a little higher finds them made. Room made ahead is not touched until it is handed out.
    static void ReserveAhead(float share);
};

} // namespace platform::bullet
