#pragma once
// How a surface looks, as content/materials.json names it.

#include "platform/core/Types.h"

#include <string>

namespace platform {

struct MaterialDesc {
    std::string name;
    Color baseColor{1.0f};
    Vec3 emissive{0.0f};
    bool unlit = false;
};

} // namespace platform
