#pragma once
// What a dynamic body on a MoveToPosition gets back when the move ends. Few bodies move at once, so the world keeps
// these in a short list instead of in every body entry.

#include <btBulletDynamicsCommon.h>

namespace platform::bullet {

struct SavedMotion {
    int entry = -1;
    btVector3 linear{0, 0, 0};
    btVector3 angular{0, 0, 0};
    btVector3 force{0, 0, 0};
};

} // namespace platform::bullet
