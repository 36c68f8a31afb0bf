/*
 * Finds objects by the ids one file gave them and, when that file is refused, takes its top
 * objects out of the scene again.
 */
#include "platform/content/FileBuild.h"

#include "platform/content/Json.h"
#include "platform/core/Scene.h"

namespace platform {

Result<SceneObject *> FileBuild::Resolve(std::string_view reference, const std::string &context) const {
    std::string_view text = reference;
    if (text.empty() || text.front() != '#')
        return Error{context + ": expected a reference \"#id\" or \"#id/child\", got " + Quote(text)};
    text.remove_prefix(1);
    const auto slash = text.find('/');
    const std::string_view id = text.substr(0, slash);
    auto it = ids.find(id);
    if (it == ids.end())
        return Error{context + ": no object with id " + Quote(id) + " in this file"};
    SceneObject *object = it->second;
    // For "#gate/hinge/pin" the id is "gate" and FindChild gets "hinge/pin"; without a slash the
    // object with the id is itself the answer.
    if (slash != std::string_view::npos) {
        object = object->FindChild(text.substr(slash + 1));
        if (!object)
            return Error{context + ": " + Quote(id) + " has no child " + Quote(text.substr(slash + 1))};
    }
    return object;
}

void FileBuild::Undo(Scene &scene) {
    // Goes from newest to oldest and leaves alone an object that now has a parent.
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        if (SceneObject *object = scene.Resolve((*it)->Id()); object && object == *it && !object->Parent())
            scene.DestroyNow(*object);
    // With the list empty, a second call does nothing.
    created.clear();
}

} // namespace platform
