#pragma once
// What builds a level's objects by index, asked by the engine at frame step 1. The engine layer's content library
// (platform/content) is the one the game uses; core knows it only through this.

#include "platform/core/Result.h"

#include <vector>

namespace platform {

class Scene;
class SceneObject;

class LevelSource {
public:
    virtual ~LevelSource() = default;
    // Builds level `index` into the scene; on failure nothing of it stays in the scene. The roots are not yet awake:
    // the engine wakes them.
    virtual Result<void> BuildLevel(int index, Scene &scene, std::vector<SceneObject *> &roots) = 0;
};

} // namespace platform
