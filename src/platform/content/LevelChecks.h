#pragma once
// Checks over a whole level once it is built (before it wakes): what the level as a whole is expected to hold, such
// as exactly one player. Game code registers them at start-up; the loader runs them after each component's own checks.

#include "platform/core/Result.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class SceneObject;
class ClassInfo;

using LevelCheck = Result<void> (*)(const std::vector<SceneObject *> &roots);
void AddLevelCheck(LevelCheck check);

// Runs the registered checks in order; the first fault, prefixed with the file, refuses the level.
Result<void> RunLevelChecks(const std::string &file, const std::vector<SceneObject *> &roots);

// Counts the components of a class (or derived) in the trees, active or not.
std::size_t CountInTrees(const std::vector<SceneObject *> &roots, const ClassInfo &info);

} // namespace platform
