#pragma once
// Writes the fields a file gives a component into its reflected fields: numbers, vectors, colours, strings, and
// references to objects and components of the file, to templates and to materials. Each fault names file, object,
// component and field: "levels/3.json: Gate > Door.openAfter: expected a number, got \"two\"".

#include "platform/content/FileBuild.h"
#include "platform/core/Result.h"

#include <string>

namespace platform {

class ContentLibrary;
class Scene;
struct FieldInfo;

class FieldReader {
public:
    // Runs once every object of `build` exists, so a reference may name an object later in the file.
    FieldReader(ContentLibrary &content, Scene &scene, const FileBuild &build);

    Result<void> Apply(const FileBuild::PendingFields &pending) const;

private:
    Result<void> ApplyField(const FieldInfo &field, void *address, const Json &value, const std::string &context) const;
    Result<void> ApplyElement(const FieldInfo &field, void *address, const Json &value,
                              const std::string &context) const;
    Result<void> ApplyComponentRef(const FieldInfo &field, void *address, const Json &value,
                                   const std::string &context) const;
    Result<void> ApplyTemplateRef(const FieldInfo &field, void *address, const Json &value,
                                  const std::string &context) const;

    ContentLibrary &_content;
    Scene &_scene;
    const FileBuild &_build;
};

} // namespace platform
