#pragma once
// One level or template file being built: its ids, the fields waiting for every object to exist, and what to undo on
// failure.

#include "platform/content/Json.h"
#include "platform/core/Result.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Component;
class Scene;
class SceneObject;

struct FileBuild {
    // A component's fields, applied once the whole file exists so that references may point forward.
    struct PendingFields {
        Component *component;
        std::string where; // "Object/Child"
        // Into the file's parsed tree, which outlives the build.
        const Json *fields;
    };

    std::string file;
    // Templates are built as prototypes: kept out of play, copied when placed or spawned.
    bool prototype = false;
    std::map<std::string, SceneObject *, std::less<>> ids;
    std::vector<PendingFields> pending;
    // The file's top objects, in the order they were made.
    std::vector<SceneObject *> created;

    // The object a reference names: "#id" or "#id/child/path", ids being those of this file. `context` starts a
    // fault's message.
    Result<SceneObject *> Resolve(std::string_view reference, const std::string &context) const;
    // Destroys what the file made, so that nothing of a refused file stays in the scene.
    void Undo(Scene &scene);
};

} // namespace platform
