/*
 * Keeps one program-wide list of level checks and runs it over the root objects of a level,
 * stopping at the first fault. Checks are plain function pointers that can use CountInTrees for
 * rules about how many of something a level holds.
 */
#include "platform/content/LevelChecks.h"

#include "platform/content/Json.h"
#include "platform/core/Scene.h"

namespace platform {
namespace {

// Created on first use, so a check can be registered even while other static objects are still
// being initialised.
std::vector<LevelCheck> &LevelChecks() {
    static std::vector<LevelCheck> checks;
    return checks;
}

// Includes the object itself, then recurses into its children.
std::size_t CountInTree(const SceneObject &object, const ClassInfo &info) {
    std::size_t count = 0;
    for (const Component *c : object.Components())
        if (c->Reflected().IsA(info))
            ++count;
    for (std::size_t i = 0; i < object.ChildCount(); ++i)
        count += CountInTree(*object.Child(i), info);
    return count;
}

} // namespace

void AddLevelCheck(LevelCheck check) {
    LevelChecks().push_back(check);
}

Result<void> RunLevelChecks(const std::string &file, const std::vector<SceneObject *> &roots) {
    for (LevelCheck check : LevelChecks())
        if (Result<void> checked = check(roots); !checked)
            return Error{file + ": " + ShortenQuotes(checked.Fault().message)};
    return Success();
}

std::size_t CountInTrees(const std::vector<SceneObject *> &roots, const ClassInfo &info) {
    std::size_t count = 0;
    for (const SceneObject *root : roots)
        count += CountInTree(*root, info);
    return count;
}

} // namespace platform
