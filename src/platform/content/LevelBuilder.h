#pragma once
// Builds the objects of a level or template file into a scene: objects and their children, placements of templates
// with their overrides, then the components' fields and checks once the whole file exists. A file that fails leaves
// nothing of itself in the scene.

#include "platform/content/FileBuild.h"
#include "platform/content/Json.h"
#include "platform/content/TemplateLibrary.h"
#include "platform/core/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ContentLibrary;
class Scene;
class SceneObject;

class LevelBuilder {
public:
    explicit LevelBuilder(ContentLibrary &content) : _content(content) {}

    // A level file's text: {"objects": [...]}. The roots are not yet awake.
    Result<void> BuildLevel(std::string_view file, std::string_view text, Scene &scene,
                            std::vector<SceneObject *> &roots);
    // A template to spawn from, as it stands: loaded once, and only if its own checks pass.
    Result<SceneObject *> Template(std::string_view path, Scene &scene);
    void ForgetTemplates() { _templates.Clear(); }

private:
    // Where an object's keys come from: its own description, a placement of a template, or an override of one.
    enum class Source { Object, Placement, Override };

    // A template as a placement copies it: its own checks wait for the copy (TemplateLibrary::SetFault says why).
    // `depth` is where it is first placed: a template's objects count towards the depth of the tree it is placed in.
    Result<SceneObject *> LoadTemplate(std::string_view path, int depth);
    Result<SceneObject *> LoadTemplateFile(std::string_view path, int depth);
    Result<void> BuildObjects(FileBuild &build, const Json &objects, SceneObject *parent, const std::string &where,
                              std::vector<SceneObject *> *roots, int depth);
    Result<SceneObject *> BuildObject(FileBuild &build, const Json &desc, SceneObject *parent, const std::string &where,
                                      int depth);
    Result<void> ApplyObjectProperties(FileBuild &build, const Json &desc, SceneObject &object,
                                       const std::string &where, Source source, int depth);
    Result<void> ApplyComponents(FileBuild &build, const Json &components, SceneObject &object,
                                 const std::string &where);
    Result<void> ApplyOverrides(FileBuild &build, const Json &overrides, SceneObject &object, const std::string &where,
                                int depth);
    Result<void> ApplyOverride(FileBuild &build, const Json &changes, SceneObject &target, const std::string &where,
                               int depth);
    Result<void> ResolveFields(FileBuild &build);
    Result<void> RunChecks(const FileBuild &build, SceneObject &object, const std::string &where) const;
    Result<void> FinishFile(FileBuild &build, const std::vector<SceneObject *> &tops);

    ContentLibrary &_content;
    Scene *_scene = nullptr;
    TemplateLibrary _templates;
    // Templates whose load is under way, each inside the one before (placed in it, or named by one of its fields).
    int _loadsUnderWay = 0;
};

} // namespace platform
