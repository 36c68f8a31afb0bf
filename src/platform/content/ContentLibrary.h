#pragma once
// The content folder: levels, templates and materials read from it, each file checked in full before anything of it is
// made. The engine builds its levels through this library; components that ask for content get it too.

#include "platform/content/MaterialLibrary.h"
#include "platform/core/LevelSource.h"
#include "platform/core/Result.h"
#include "platform/core/Types.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Engine;
class LevelBuilder;
class Scene;
class SceneObject;

class ContentLibrary final : public LevelSource {
public:
    explicit ContentLibrary(std::string folder);
    ~ContentLibrary();
    ContentLibrary(const ContentLibrary &) = delete;
    ContentLibrary &operator=(const ContentLibrary &) = delete;

    const std::string &Folder() const { return _folder; }

    // Builds level `index` into the scene; on failure nothing of it stays in the scene. The roots are not yet awake:
    // the engine wakes them.
    Result<void> BuildLevel(int index, Scene &scene, std::vector<SceneObject *> &roots) override;
    // Checks a level file in full (templates included) without leaving anything in the scene.
    Result<void> CheckLevel(int index, Scene &scene);
    bool HasLevel(int index) const;

    // A template by its path under templates/ (without .json); loaded once, kept as a prototype tree.
    Result<SceneObject *> Template(std::string_view path, Scene &scene);

    // Materials from materials.json, by name and by index.
    Result<MaterialRef> Material(std::string_view name);
    const MaterialDesc *MaterialAt(MaterialRef ref) const { return _materials.At(ref); }
    const std::vector<MaterialDesc> &Materials() const { return _materials.All(); }
    MaterialRef AddMaterial(MaterialDesc desc) { return _materials.Add(std::move(desc)); }

    // A level or template text given directly (tests, the fuzz target); `file` names it in messages.
    Result<void> BuildLevelFromText(std::string_view file, std::string_view text, Scene &scene,
                                    std::vector<SceneObject *> &roots);

    // The text of a file under the content folder. Paths are relative, with no "..": content never reaches outside.
    // Only regular files of at most 16 MB are read.
    Result<std::string> ReadFile(std::string_view relativePath) const;
    // Whether something (a file, or something that is not one) is at the path.
    bool HasFile(std::string_view relativePath) const;

    // Forgets loaded templates (they belong to the scene they were made in).
    void ForgetTemplates();

private:
    std::string _folder;
    MaterialLibrary _materials;
    // materials.json is read once, at the first look-up by name.
    bool _materialsRead = false;
    std::unique_ptr<LevelBuilder> _builder;
};

// The engine builds its levels from this library and hands it to the components that ask for content.
void UseContent(Engine &engine, ContentLibrary &content);

} // namespace platform
