/*
 * Reads files from one content folder and turns level numbers, template paths and material names
 * into built objects or errors. A level number becomes a file name, its text passes through the
 * path and size checks of ReadFile, and the text then goes to the level builder, which also keeps
 * the templates. Material definitions take the same reading path, but are loaded at the first
 * look-up by name. Failures travel back as Result values, with messages that name the file
 * concerned.
 */
#include "platform/content/ContentLibrary.h"

#include "platform/content/Json.h"
#include "platform/content/LevelBuilder.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace platform {
namespace {

// 16 * 1,048,576 = 16,777,216 bytes. Both size tests use a strict comparison, so a file of exactly
// this size is accepted.
constexpr std::size_t kMaxFileBytes = 16u << 20;

bool SafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The bound includes path.size() so that a trailing slash yields one last empty part and is
    // refused: "a/" gives "a", then "" at start 2. For "levels/3.json" the parts end at 6 and 13,
    // and start 14 ends the loop.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

void UseContent(Engine &engine, ContentLibrary &content) {
    engine.SetLevelSource(&content);
    engine.SetContent(&content);
}

ContentLibrary::ContentLibrary(std::string folder)
    : _folder(std::move(folder)), _builder(std::make_unique<LevelBuilder>(*this)) {}
// Defined here because the header only forward-declares LevelBuilder, and unique_ptr needs the
// complete type to delete it.
ContentLibrary::~ContentLibrary() = default;

Result<std::string> ContentLibrary::ReadFile(std::string_view relativePath) const {
    if (!SafeRelativePath(relativePath))
        return Error{Quote(relativePath) + ": not a path inside the content folder"};
    const std::string shown = ShortName(relativePath);
    const std::string full = _folder + "/" + std::string(relativePath);
    // Only regular files: a FIFO would block the game, a folder reads as nothing.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(full, error);
    if (error || !std::filesystem::exists(status))
        return Error{shown + ": cannot be read (looked in " + _folder + ")"};
    if (!std::filesystem::is_regular_file(status))
        return Error{shown + ": not a regular file"};
    // The size is checked before reading, so a huge file is never read into memory.
    const std::uintmax_t size = std::filesystem::file_size(full, error);
    // When file_size fails it returns the largest possible value, so the error is tested first;
    // otherwise the failure would be reported as a huge file.
    if (!error && size > kMaxFileBytes)
        return Error{shown + ": too large (" + std::to_string(size) + " bytes; at most " +
                     std::to_string(kMaxFileBytes >> 20) + " MB)"};
    std::ifstream in(full, std::ios::binary);
    if (error || !in)
        return Error{shown + ": cannot be read (looked in " + _folder + ")"};
    // Read in pieces up to the limit, in case the file grew since its size was read.
    std::string content;
    content.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(size, kMaxFileBytes)));
    std::vector<char> piece(1u << 16);
    // The last piece is usually short, which makes read() fail although bytes arrived, so gcount()
    // must be checked too. A file of 150,000 bytes comes as 65,536, 65,536 and 18,928; the next
    // pass gets 0 and stops.
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        content.append(piece.data(), static_cast<std::size_t>(in.gcount()));
        if (content.size() > kMaxFileBytes)
            return Error{shown + ": too large (at most " + std::to_string(kMaxFileBytes >> 20) + " MB)"};
    }
    return content;
}

bool ContentLibrary::HasFile(std::string_view relativePath) const {
    std::error_code error;
    return SafeRelativePath(relativePath) && std::filesystem::exists(_folder + "/" + std::string(relativePath), error);
}

bool ContentLibrary::HasLevel(int index) const {
    std::ifstream in(_folder + "/levels/" + std::to_string(index) + ".json");
    return static_cast<bool>(in);
}

void ContentLibrary::ForgetTemplates() {
    _builder->ForgetTemplates();
}

Result<MaterialRef> ContentLibrary::Material(std::string_view name) {
    if (!_materialsRead) {
        // Set before reading, so a missing file is not looked for again at each look-up.
        _materialsRead = true;
        // Without the file there are only the materials game code adds.
        if (Result<std::string> text = ReadFile(MaterialLibrary::kFile); text)
            if (Result<void> read = _materials.Read(*text); !read)
                return read.Fault();
    }
    return _materials.Find(name);
}

Result<void> ContentLibrary::BuildLevel(int index, Scene &scene, std::vector<SceneObject *> &roots) {
    const std::string file = "levels/" + std::to_string(index) + ".json";
    Result<std::string> text = ReadFile(file);
    if (!text)
        return HasFile(file) ? text.Fault() : Error{file + ": no such level (" + text.Fault().message + ")"};
    return BuildLevelFromText(file, *text, scene, roots);
}

Result<void> ContentLibrary::CheckLevel(int index, Scene &scene) {
    std::vector<SceneObject *> roots;
    Result<void> built = BuildLevel(index, scene, roots);
    // A successful build leaves its roots in the scene, so they are removed here before the result
    // is returned.
    for (SceneObject *root : roots)
        scene.DestroyNow(*root);
    return built;
}

Result<void> ContentLibrary::BuildLevelFromText(std::string_view file, std::string_view text, Scene &scene,
                                                std::vector<SceneObject *> &roots) {
    return _builder->BuildLevel(file, text, scene, roots);
}

Result<SceneObject *> ContentLibrary::Template(std::string_view path, Scene &scene) {
    return _builder->Template(path, scene);
}

} // namespace platform
