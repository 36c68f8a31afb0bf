#pragma once
// Templates loaded so far, by path under templates/ (without .json): each kept as a prototype tree, with the fault of
// its own checks if it has one, and the chain of templates being built, so a template placed inside itself is refused.

#include "platform/core/Handle.h"
#include "platform/core/Result.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SceneObject;

class TemplateLibrary {
public:
    // The prototype of a loaded template, or null when it is not loaded (or its tree was destroyed).
    SceneObject *Find(std::string_view path);
    void Add(std::string_view path, SceneObject &root);
    void Remove(std::string_view path);

    // A template's own checks may fail only because a placement sets what it lacks (a HUD reference set by the
    // level that places the player): the fault counts when the template is spawned from, not when it is placed,
    // since the placed copy is checked again, overrides applied, with the level.
    void SetFault(std::string_view path, Error fault);
    const Error *FaultOf(std::string_view path) const;

    // Marks `path` as being built until EndLoading; refused when it is already being built further up.
    Result<void> BeginLoading(std::string_view path);
    void EndLoading();

    // Forgets every template (they belong to the scene they were made in).
    void Clear();

private:
    std::map<std::string, ObjectRef, std::less<>> _roots;
    std::map<std::string, Error, std::less<>> _faults;
    std::vector<std::string> _loading;
};

} // namespace platform
