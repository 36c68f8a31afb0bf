/*
 * Keeps loaded template trees and their faults in two maps keyed by path, plus a stack of the
 * templates now being built. A loader pairs each successful BeginLoading with one EndLoading. A
 * refused BeginLoading pushes nothing, so calling EndLoading after it would pop another template's
 * entry.
 */
#include "platform/content/TemplateLibrary.h"

#include "platform/content/Json.h"
#include "platform/core/SceneObject.h"

namespace platform {

SceneObject *TemplateLibrary::Find(std::string_view path) {
    auto it = _roots.find(path);
    if (it == _roots.end())
        return nullptr;
    if (SceneObject *root = it->second.Get())
        return root;
    // The tree has been destroyed, so its stale entry is dropped on this lookup.
    _roots.erase(it);
    return nullptr;
}

void TemplateLibrary::Add(std::string_view path, SceneObject &root) {
    _roots[std::string(path)] = ObjectRef(&root);
}

void TemplateLibrary::Remove(std::string_view path) {
    if (auto it = _roots.find(path); it != _roots.end())
        _roots.erase(it);
}

void TemplateLibrary::SetFault(std::string_view path, Error fault) {
    _faults[std::string(path)] = std::move(fault);
}

const Error *TemplateLibrary::FaultOf(std::string_view path) const {
    auto it = _faults.find(path);
    return it == _faults.end() ? nullptr : &it->second;
}

Result<void> TemplateLibrary::BeginLoading(std::string_view path) {
    for (const std::string &inProgress : _loading)
        if (inProgress == path) {
            // With a and b in progress, asking for a again reports the chain a -> b -> a.
            std::string chain;
            for (const std::string &p : _loading)
                chain += ShortName(p) + " -> ";
            return Error{"templates/" + ShortName(path) + ".json: placed inside itself (" + chain + ShortName(path) +
                         ")"};
        }
    _loading.emplace_back(path);
    return Success();
}

void TemplateLibrary::EndLoading() {
    _loading.pop_back();
}

void TemplateLibrary::Clear() {
    _roots.clear();
    _faults.clear();
}

} // namespace platform
