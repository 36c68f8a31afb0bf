#pragma once
// Level data: levels and templates read from the content folder, checked in full before anything is made.

#include "platform/core/LevelSource.h"
#include "platform/core/Result.h"
#include "platform/core/Types.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Engine;
class Scene;
class SceneObject;
class ClassInfo;

struct MaterialDesc {
    std::string name;
    Color baseColor{1.0f};
    Vec3 emissive{0.0f};
    bool unlit = false;
};

// A check over a whole level once it is built (before it wakes): what the level as a whole is expected to hold,
// such as exactly one player. Registered by game code at start-up.
using LevelCheck = Result<void> (*)(const std::vector<SceneObject *> &roots);
void AddLevelCheck(LevelCheck check);

// Counts the components of a class (or derived) in the trees, active or not.
std::size_t CountInTrees(const std::vector<SceneObject *> &roots, const ClassInfo &info);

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
    const MaterialDesc *MaterialAt(MaterialRef ref) const;
    const std::vector<MaterialDesc> &Materials() const { return _materials; }
    MaterialRef AddMaterial(MaterialDesc desc);

    // A level or template text given directly (tests, the fuzz target); `file` names it in messages.
    Result<void> BuildLevelFromText(std::string_view file, std::string_view text, Scene &scene,
                                    std::vector<SceneObject *> &roots);

    // The text of a file under the content folder. Paths are relative, with no "..": content never reaches outside.
    Result<std::string> ReadFile(std::string_view relativePath) const;

    // Forgets loaded templates (they belong to the scene they were made in).
    void ForgetTemplates();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::string _folder;
    std::vector<MaterialDesc> _materials;
    bool _materialsLoaded = false;
    friend struct LoaderAccess;
};

// The engine builds its levels from this library and hands it to the components that ask for content.
void UseContent(Engine &engine, ContentLibrary &content);

} // namespace platform
