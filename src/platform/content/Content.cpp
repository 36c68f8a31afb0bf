/*
 * Turns JSON files under the content folder into scene objects and keeps the materials they name.
 * Each level or template has its own FileBuild: BuildObject makes the object tree and queues
 * component fields, ResolveFields fills them once the file's ids exist, then RunChecks tests the
 * result. ApplyField and ApplyElement convert JSON into the typed memory of a reflected field, and
 * may load further templates on the way. Impl holds what files share: the template cache, the
 * stack of templates being built and the parsed documents. Failures travel up as Error text, and
 * the tops made so far are undone.
 */
#include "platform/content/Content.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace platform {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::size_t kMaxFileBytes = 16u << 20;
// The limit holds for each array on its own: the objects of one list, the components of one
// object, the elements of one field.
constexpr std::size_t kMaxArrayLength = 10000;
constexpr int kMaxDepth = 64;

std::string Describe(const Json &value) {
    std::string text = value.dump();
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

std::string LineAndColumn(std::string_view text, std::size_t byte) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

Result<Json> ParseJson(std::string_view file, std::string_view text) {
    try {
        // The last two arguments make the parser throw on bad input and skip comments, so content
        // files may carry them.
        return Json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const Json::parse_error &e) {
        std::string what = e.what();
        // The library's message starts with its own prefix; keep the part that says what is wrong.
        const auto colon = what.find("syntax error");
        if (colon != std::string::npos)
            what = what.substr(colon);
        // The parser counts bytes from 1 and LineAndColumn from 0; a byte of 0 stays 0, so the
        // unsigned subtraction cannot wrap.
        return Error{std::string(file) + ": " + LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + what};
    } catch (const std::exception &e) {
        return Error{std::string(file) + ": " + e.what()};
    }
}

// Takes whole numbers as well as fractions, and leaves out untouched when it refuses. The test is
// made in double because a value such as 1e39 does not fit a float.
bool ReadNumber(const Json &v, float &out) {
    if (!v.is_number())
        return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(d);
    return true;
}

// Needs the exact count, and out must point at that many floats in a row; callers pass the address
// of x for a whole vector. A bad element leaves the ones before it written, so on false the
// target's content is not to be used.
bool ReadVector(const Json &v, float *out, std::size_t count) {
    if (!v.is_array() || v.size() != count)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!ReadNumber(v[i], out[i]))
            return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes "#rrggbb", "#rrggbbaa" or an array of 3 or 4 numbers; alpha is 1 when left out. "#ff8000"
// gives 1, about 0.502 and 0. Array numbers are not held to 0..1. out changes only on success.
bool ReadColor(const Json &v, Color &out) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            return false;
        float channels[4] = {0, 0, 0, 1};
        for (std::size_t i = 1, c = 0; i < s.size(); i += 2, ++c) {
            const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = Color(channels[0], channels[1], channels[2], channels[3]);
        return true;
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        float channels[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < v.size(); ++i)
            if (!ReadNumber(v[i], channels[i]))
                return false;
        out = Color(channels[0], channels[1], channels[2], channels[3]);
        return true;
    }
    return false;
}

// Accepts parts joined by single slashes, none of them empty, "." or "..", so "a//b" and "a/../b"
// are refused.
bool SafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The test is <= so that a slash at the end counts: for "a/" start becomes 2, the length, and
    // the empty part found there is refused.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// A static inside a function is made on first use, so AddLevelCheck works even when called while
// other files' globals are still being set up.
std::vector<LevelCheck> &LevelChecks() {
    static std::vector<LevelCheck> checks;
    return checks;
}

// Counts on the object itself and on everything below it; IsA makes subclasses count as well.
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

// The check joins one list for the whole program, and BuildLevelFromText runs that list on each
// level in the order added. Adding a check twice runs it twice.
void AddLevelCheck(LevelCheck check) {
    LevelChecks().push_back(check);
}

std::size_t CountInTrees(const std::vector<SceneObject *> &roots, const ClassInfo &info) {
    std::size_t count = 0;
    for (const SceneObject *root : roots)
        count += CountInTree(*root, info);
    return count;
}

// One file being built: its ids, the fields waiting for every object to exist, and what to undo on failure.
struct FileBuild {
    std::string file;
    bool prototype = false;
    // Ids of this file only, at any depth. A template placed here was built with a FileBuild of
    // its own, so its inner ids are not found from outside; "#id/child" reaches its children.
    std::map<std::string, SceneObject *, std::less<>> ids;
    // One component's fields, kept until ResolveFields. The fields pointer leads into the parsed
    // document, so it must be taken from there and not from a temporary Json.
    struct PendingFields {
        SceneObject *object;
        Component *component;
        std::string where; // "Object/Child"
        const Json *fields;
    };
    std::vector<PendingFields> pending;
    std::vector<SceneObject *> created;
};

struct ContentLibrary::Impl {
    ContentLibrary &owner;
    Scene *scene = nullptr;
    // Keyed by the path without "templates/" or ".json". The value is a reference to ask with Get,
    // as the object may be gone.
    std::map<std::string, ObjectRef, std::less<>> templates;
    std::vector<std::string> loading; // templates whose tree is being built, for cycle reports
    // Parsed documents must outlive the pending field pointers into them.
    std::vector<std::unique_ptr<Json>> documents;

    explicit Impl(ContentLibrary &library) : owner(library) {}

    Result<SceneObject *> LoadTemplate(std::string_view path);
    Result<void> BuildObjects(FileBuild &build, const Json &objects, SceneObject *parent, const std::string &where,
                              std::vector<SceneObject *> *roots, int depth);
    Result<SceneObject *> BuildObject(FileBuild &build, const Json &desc, SceneObject *parent, const std::string &where,
                                      int depth);
    Result<void> ApplyObjectProperties(FileBuild &build, const Json &desc, SceneObject &object,
                                       const std::string &where, bool placement, int depth);
    Result<void> ApplyFields(FileBuild &build, const FileBuild::PendingFields &pending);
    Result<void> ApplyField(FileBuild &build, const FieldInfo &field, void *address, const Json &value,
                            const std::string &context);
    Result<void> ApplyElement(FileBuild &build, const FieldInfo &field, void *address, const Json &value,
                              const std::string &context);
    Result<SceneObject *> ResolveObjectPath(FileBuild &build, std::string_view text, const std::string &context);
    Result<void> RunChecks(FileBuild &build, SceneObject &object, const std::string &where);
    Result<void> FinishFile(FileBuild &build, const std::vector<SceneObject *> &tops);
    Result<void> ResolveFields(FileBuild &build);
    // A template's own checks may fail only because a placement sets what it lacks (a HUD reference set by the
    // level that places the player): the fault counts when the template is spawned from, not when it is placed,
    // since the placed copy is checked again, overrides applied, with the level.
    std::map<std::string, Error, std::less<>> templateFaults;
    void Undo(FileBuild &build);
};

void UseContent(Engine &engine, ContentLibrary &content) {
    engine.SetLevelSource(&content);
    engine.SetContent(&content);
}

ContentLibrary::ContentLibrary(std::string folder) : _impl(std::make_unique<Impl>(*this)), _folder(std::move(folder)) {}
// Defined here because unique_ptr needs the whole of Impl to delete it, and Impl is complete only
// in this file.
ContentLibrary::~ContentLibrary() = default;

// The path is tested before anything is opened, and errors name it as given, relative to the
// content folder. The text comes back whole and unparsed; an empty file gives an empty string,
// which ParseJson then refuses.
Result<std::string> ContentLibrary::ReadFile(std::string_view relativePath) const {
    if (!SafeRelativePath(relativePath))
        return Error{std::string(relativePath) + ": not a path inside the content folder"};
    const std::string full = _folder + "/" + std::string(relativePath);
    std::ifstream in(full, std::ios::binary);
    if (!in)
        return Error{std::string(relativePath) + ": cannot be read (looked in " + _folder + ")"};
    std::ostringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    if (content.size() > kMaxFileBytes)
        return Error{std::string(relativePath) + ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MB"};
    return content;
}

// Only tests that the file opens; a level can be there and still fail to build.
bool ContentLibrary::HasLevel(int index) const {
    std::ifstream in(_folder + "/levels/" + std::to_string(index) + ".json");
    return static_cast<bool>(in);
}

// The next request for a path reads its file again. Faults go with the templates they belong to;
// the prototype objects themselves are not destroyed here.
void ContentLibrary::ForgetTemplates() {
    _impl->templates.clear();
    _impl->templateFaults.clear();
}

// Materials ---------------------------------------------------------------------------------------------------------

MaterialRef ContentLibrary::AddMaterial(MaterialDesc desc) {
    // The ref is the position in the list, so entries must keep their places. Names are not
    // compared here: of two equal ones, Material finds the first.
    _materials.push_back(std::move(desc));
    return MaterialRef{static_cast<int>(_materials.size()) - 1};
}

const MaterialDesc *ContentLibrary::MaterialAt(MaterialRef ref) const {
    return ref.index >= 0 && static_cast<std::size_t>(ref.index) < _materials.size() ? &_materials[ref.index] : nullptr;
}

Result<MaterialRef> ContentLibrary::Material(std::string_view name) {
    if (!_materialsLoaded) {
        // Set before the read, so the file is tried once per library. A missing file is no error:
        // names added with AddMaterial can still be found below.
        _materialsLoaded = true;
        Result<std::string> text = ReadFile("materials.json");
        if (text) {
            Result<Json> doc = ParseJson("materials.json", *text);
            if (!doc)
                return doc.Fault();
            if (!doc->is_object())
                return Error{"materials.json: expected an object of materials by name"};
            for (const auto &[key, value] : doc->items()) {
                MaterialDesc desc;
                desc.name = key;
                if (!value.is_object())
                    return Error{"materials.json: " + key + ": expected an object"};
                for (const auto &[field, v] : value.items()) {
                    bool ok = true;
                    // The comma expression for "unlit" stores the value and then yields true, so
                    // an "unlit" of false is not taken for a bad value.
                    if (field == "color")
                        ok = ReadColor(v, desc.baseColor);
                    else if (field == "emissive")
                        ok = ReadVector(v, &desc.emissive.x, 3);
                    else if (field == "unlit")
                        ok = v.is_boolean() && (desc.unlit = v.get<bool>(), true);
                    else
                        return Error{"materials.json: " + key + "." + field + ": unknown field"};
                    if (!ok)
                        return Error{"materials.json: " + key + "." + field + ": bad value " + Describe(v)};
                }
                bool exists = false;
                // A material of the same name is replaced in place, so a MaterialRef given out
                // earlier keeps its index and now leads to the file's version.
                for (auto &m : _materials)
                    if (m.name == key) {
                        m = desc;
                        exists = true;
                    }
                if (!exists)
                    AddMaterial(desc);
            }
        }
    }
    for (std::size_t i = 0; i < _materials.size(); ++i)
        if (_materials[i].name == name)
            return MaterialRef{static_cast<int>(i)};
    return Error{"unknown material \"" + std::string(name) + "\""};
}

// Levels ------------------------------------------------------------------------------------------------------------

Result<void> ContentLibrary::BuildLevel(int index, Scene &scene, std::vector<SceneObject *> &roots) {
    const std::string file = "levels/" + std::to_string(index) + ".json";
    Result<std::string> text = ReadFile(file);
    if (!text)
        return Error{file + ": no such level (" + text.Fault().message + ")"};
    return BuildLevelFromText(file, *text, scene, roots);
}

// Builds the level for real in the given scene, then destroys its tops. After a failed build roots
// is empty, as BuildLevelFromText has already undone its work.
Result<void> ContentLibrary::CheckLevel(int index, Scene &scene) {
    std::vector<SceneObject *> roots;
    Result<void> built = BuildLevel(index, scene, roots);
    for (SceneObject *root : roots)
        scene.DestroyNow(*root);
    return built;
}

Result<void> ContentLibrary::BuildLevelFromText(std::string_view file, std::string_view text, Scene &scene,
                                                std::vector<SceneObject *> &roots) {
    _impl->scene = &scene;
    // Emptied first and filled only at the very end, so the caller gets either all the tops or
    // none.
    roots.clear();
    Result<Json> parsed = ParseJson(file, text);
    if (!parsed)
        return parsed.Fault();
    // Each document has its own allocation, so doc stays valid when loading a template adds
    // another to the list.
    _impl->documents.push_back(std::make_unique<Json>(std::move(*parsed)));
    const Json &doc = *_impl->documents.back();
    FileBuild build;
    build.file = std::string(file);
    if (!doc.is_object())
        return Error{build.file + ": expected an object with \"objects\""};
    for (const auto &[key, value] : doc.items())
        if (key != "objects")
            return Error{build.file + ": unknown key \"" + key + "\""};
    if (!doc.contains("objects") || !doc["objects"].is_array())
        return Error{build.file + ": \"objects\" must be an array"};
    std::vector<SceneObject *> tops;
    Result<void> result = _impl->BuildObjects(build, doc["objects"], nullptr, "", &tops, 0);
    // Fields and checks wait until the whole tree exists, so an object may refer to an id further
    // down the file.
    if (result)
        result = _impl->FinishFile(build, tops);
    // Level checks see the finished tops, and run only when the components have passed their own
    // checks; the first failure ends the loop.
    for (std::size_t i = 0; result && i < LevelChecks().size(); ++i) {
        Result<void> checked = LevelChecks()[i](tops);
        if (!checked)
            result = Error{build.file + ": " + checked.Fault().message};
    }
    // From here the pointers in build.pending lead nowhere. FinishFile has used them or they are
    // given up, and Undo reads only created.
    _impl->documents.clear();
    if (!result) {
        _impl->Undo(build);
        return result;
    }
    roots = std::move(tops);
    return Success();
}

// For callers that will spawn from the template, so a fault kept by LoadTemplate is an error here.
// A placement calls LoadTemplate directly and gets the object in spite of the fault.
Result<SceneObject *> ContentLibrary::Template(std::string_view path, Scene &scene) {
    _impl->scene = &scene;
    Result<SceneObject *> root = _impl->LoadTemplate(path);
    if (root)
        if (auto fault = _impl->templateFaults.find(path); fault != _impl->templateFaults.end())
            return fault->second;
    return root;
}

// Building ----------------------------------------------------------------------------------------------------------

void ContentLibrary::Impl::Undo(FileBuild &build) {
    // Goes newest first and leaves alone an object that has a parent by now. Templates loaded on
    // the way stay cached, since their objects are listed in a FileBuild of their own.
    for (auto it = build.created.rbegin(); it != build.created.rend(); ++it)
        if (SceneObject *object = scene->Resolve((*it)->Id()); object && object == *it && !object->Parent())
            scene->DestroyNow(*object);
    build.created.clear();
}

// Returns the one prototype for a path, loading it on first use: build the tree, register it,
// resolve its fields, run its checks. It can be entered again while it runs, from BuildObject for
// a placement or from ApplyElement for a template field.
Result<SceneObject *> ContentLibrary::Impl::LoadTemplate(std::string_view path) {
    if (auto it = templates.find(path); it != templates.end()) {
        if (SceneObject *root = it->second.Get())
            return root;
        templates.erase(it);
    }
    // loading holds the templates whose trees are still open. If "a" places "b" and "b" places
    // "a", the message reads a -> b -> a; without this test the two would load each other without
    // end.
    for (const auto &inProgress : loading)
        if (inProgress == path) {
            std::string chain;
            for (const auto &p : loading)
                chain += p + " -> ";
            return Error{"templates/" + std::string(path) + ".json: placed inside itself (" + chain +
                         std::string(path) + ")"};
        }
    const std::string file = "templates/" + std::string(path) + ".json";
    Result<std::string> text = owner.ReadFile(file);
    if (!text)
        return Error{file + ": no such template"};
    Result<Json> parsed = ParseJson(file, *text);
    if (!parsed)
        return parsed.Fault();
    documents.push_back(std::make_unique<Json>(std::move(*parsed)));
    const Json &doc = *documents.back();
    FileBuild build;
    build.file = file;
    build.prototype = true;
    if (!doc.is_object())
        return Error{file + ": expected one object"};
    loading.emplace_back(path);
    Result<SceneObject *> root = BuildObject(build, doc, nullptr, "", 0);
    // Popped on success and failure alike, and before the fields resolve: placing a template
    // inside itself is a cycle, naming it in a field is not.
    loading.pop_back();
    if (!root) {
        Undo(build);
        return root.Fault();
    }
    // Registered before its fields resolve, so a template may name itself (an enemy that splits into its kind).
    templates[std::string(path)] = ObjectRef(*root);
    Result<void> resolved = ResolveFields(build);
    if (!resolved) {
        // Taken out again, or the next request would get a half-filled object from the cache.
        templates.erase(std::string(path));
        Undo(build);
        return resolved.Fault();
    }
    if (Result<void> checked = RunChecks(build, **root, (*root)->Name()); !checked)
        templateFaults[std::string(path)] = checked.Fault();
    return *root;
}

// Builds one list of objects, either the tops of a file or the children of parent. roots is null
// for children, which are reached through their parent. On an error the objects already made stay,
// and whoever owns the FileBuild calls Undo.
Result<void> ContentLibrary::Impl::BuildObjects(FileBuild &build, const Json &objects, SceneObject *parent,
                                                const std::string &where, std::vector<SceneObject *> *roots,
                                                int depth) {
    if (objects.size() > kMaxArrayLength)
        return Error{build.file + ": " + (where.empty() ? std::string("objects") : where) + ": too many objects"};
    for (const Json &desc : objects) {
        Result<SceneObject *> object = BuildObject(build, desc, parent, where, depth);
        if (!object)
            return object.Fault();
        if (roots)
            roots->push_back(*object);
    }
    return Success();
}

// Makes one object with all its children and returns it while the component fields set by this
// file still wait in build.pending. where is the parent's path for messages, and is empty for a
// top.
Result<SceneObject *> ContentLibrary::Impl::BuildObject(FileBuild &build, const Json &desc, SceneObject *parent,
                                                        const std::string &where, int depth) {
    // A top has depth 0, so 65 levels pass. The count starts again at 0 inside a template.
    if (depth > kMaxDepth)
        return Error{build.file + ": " + where + ": objects nested deeper than " + std::to_string(kMaxDepth)};
    if (!desc.is_object())
        return Error{build.file + ": " + (where.empty() ? std::string("objects") : where) +
                     ": expected an object, got " + Describe(desc)};
    std::string name = "Object";
    if (desc.contains("id")) {
        if (!desc["id"].is_string())
            return Error{build.file + ": " + where + ": \"id\" must be a string"};
        name = desc["id"].get<std::string>();
    }
    if (desc.contains("name")) {
        if (!desc["name"].is_string())
            return Error{build.file + ": " + where + ": \"name\" must be a string"};
        name = desc["name"].get<std::string>();
    }
    const std::string path = where.empty() ? name : where + "/" + name;

    SceneObject *object = nullptr;
    const bool placement = desc.contains("template");
    if (placement) {
        if (!desc["template"].is_string())
            return Error{build.file + ": " + path + ".template: expected a template path"};
        Result<SceneObject *> source = LoadTemplate(desc["template"].get<std::string>());
        if (!source)
            return Error{build.file + ": " + path + ".template: " + source.Fault().message};
        object = &scene->CopyUnawake(**source, parent, build.prototype);
        // The copy keeps the template's name unless "name" is given. An "id" alone does not rename
        // it, though error paths then show the id.
        if (desc.contains("name"))
            object->SetName(name);
    } else {
        object = &scene->CreateObject(name, parent, build.prototype);
    }
    // Noted before the steps below can fail, so Undo finds a half-built object.
    if (!parent)
        build.created.push_back(object);
    if (desc.contains("id")) {
        const std::string id = desc["id"].get<std::string>();
        // emplace keeps the first entry and reports false for a repeat, so using an id twice is an
        // error and not a silent replacement.
        if (!build.ids.emplace(id, object).second)
            return Error{build.file + ": " + path + ": the id \"" + id + "\" is used twice"};
    }
    Result<void> applied = ApplyObjectProperties(build, desc, *object, path, placement, depth);
    if (!applied)
        return applied.Fault();
    return object;
}

// Applies the keys in the order they stand in the file, which ordered_json keeps. It runs for a
// whole object description and again, with placement false, for each override target. Component
// fields are only queued; the other keys take effect at once.
Result<void> ContentLibrary::Impl::ApplyObjectProperties(FileBuild &build, const Json &desc, SceneObject &object,
                                                         const std::string &where, bool placement, int depth) {
    auto fail = [&](const std::string &key, const std::string &what) {
        return Error{build.file + ": " + where + "." + key + ": " + what};
    };
    Transform &t = object.GetTransform();
    for (const auto &[key, value] : desc.items()) {
        if (key == "id" || key == "name" || key == "template") {
            continue;
        } else if (key == "tag") {
            if (!value.is_string())
                return fail(key, "expected a string, got " + Describe(value));
            object.SetTag(value.get<std::string>());
        } else if (key == "active") {
            if (!value.is_boolean())
                return fail(key, "expected true or false, got " + Describe(value));
            object.SetOwnActive(value.get<bool>());
        } else if (key == "keep") {
            if (!value.is_boolean())
                return fail(key, "expected true or false, got " + Describe(value));
            object.SetKeepAcrossLoads(value.get<bool>());
        } else if (key == "position") {
            Vec3 v;
            if (!ReadVector(value, &v.x, 3))
                return fail(key, "expected an array of 3 numbers, got " + Describe(value));
            t.SetLocalPosition(v);
        } else if (key == "rotation") {
            Vec3 v;
            if (!ReadVector(value, &v.x, 3))
                return fail(key, "expected an array of 3 angles in degrees, got " + Describe(value));
            t.SetLocalRotation(EulerToQuat(v));
        } else if (key == "scale") {
            Vec3 v;
            float uniform;
            // One number scales all three axes: 2 means the same as [2, 2, 2].
            if (ReadNumber(value, uniform))
                v = Vec3(uniform);
            else if (!ReadVector(value, &v.x, 3))
                return fail(key, "expected a number or an array of 3 numbers, got " + Describe(value));
            t.SetLocalScale(v);
        } else if (key == "components") {
            if (!value.is_array())
                return fail(key, "expected an array of components");
            if (value.size() > kMaxArrayLength)
                return fail(key, "too many components");
            for (const Json &c : value) {
                if (!c.is_object() || !c.contains("class") || !c["class"].is_string())
                    return fail(key, "each component needs \"class\"");
                const std::string className = c["class"].get<std::string>();
                const ClassInfo *info = ClassRegistry::Instance().Find(className);
                if (!info || info == &ClassOf<Component>() || info == &ClassOf<Behaviour>())
                    return Error{build.file + ": " + where + " > " + className + ": unknown class \"" + className +
                                 "\""};
                // Added now although its fields wait, so that references from other objects find
                // it when they are resolved. On a placement it comes on top of the components
                // copied from the template.
                Component *component = object.Add(*info);
                build.pending.push_back({&object, component, where, &c});
            }
        } else if (key == "children") {
            if (!value.is_array())
                return fail(key, "expected an array of objects");
            Result<void> built = BuildObjects(build, value, &object, where, nullptr, depth + 1);
            if (!built)
                return built;
        } else if (key == "overrides" && placement) {
            if (!value.is_object())
                return fail(key, "expected an object of overrides by child path");
            // An empty path means the placed object itself. A path that finds no child is an
            // error, so renaming a child in a template shows up wherever an override still uses
            // the old name.
            for (const auto &[childPath, changes] : value.items()) {
                SceneObject *target = childPath.empty() ? &object : object.FindChild(childPath);
                const std::string targetWhere = childPath.empty() ? where : where + "/" + childPath;
                if (!target)
                    return fail(key, "no child \"" + childPath + "\" in the template");
                if (!changes.is_object())
                    return Error{build.file + ": " + targetWhere + ": expected an object of changes"};
                for (const auto &[changeKey, changeValue] : changes.items()) {
                    if (changeKey == "components") {
                        if (!changeValue.is_object())
                            return Error{build.file + ": " + targetWhere +
                                         ".components: expected an object of fields by class name"};
                        // Here "components" is an object keyed by class name, not an array: it
                        // changes components the target already has and cannot add one.
                        for (const auto &[className, fields] : changeValue.items()) {
                            const ClassInfo *info = ClassRegistry::Instance().Find(className);
                            Component *component = info ? target->Get(*info) : nullptr;
                            if (!component)
                                return Error{build.file + ": " + targetWhere + " > " + className +
                                             ": the template has no such component there"};
                            // Queued like the fields of a new component, so an override may refer
                            // to an id anywhere in the placing file.
                            build.pending.push_back({target, component, targetWhere, &fields});
                        }
                    } else if (changeKey == "name") {
                        if (!changeValue.is_string())
                            return Error{build.file + ": " + targetWhere + ".name: expected a string, got " +
                                         Describe(changeValue)};
                        target->SetName(changeValue.get<std::string>());
                    } else if (changeKey == "children" || changeKey == "overrides" || changeKey == "template" ||
                               changeKey == "id") {
                        return Error{build.file + ": " + targetWhere + "." + changeKey +
                                     ": cannot be changed by an override"};
                    }
                }
                // props carries the remaining keys into the recursive call. It is a local copy,
                // which is why components are queued above straight from changes: a pending
                // pointer into props would dangle once this pass of the loop ends.
                Json props = Json::object();
                for (const auto &[changeKey, changeValue] : changes.items())
                    if (changeKey != "components" && changeKey != "name")
                        props[changeKey] = changeValue;
                Result<void> applied = ApplyObjectProperties(build, props, *target, targetWhere, false, depth);
                if (!applied)
                    return applied;
            }
        } else {
            return fail(key, "unknown key");
        }
    }
    return Success();
}

// Turns "#id" or "#id/child" into an object of this file: for "#door/Knob" the id is "door" and
// FindChild is asked for "Knob". Call it only once the tree is built, as the ids of later objects
// are missing before that.
Result<SceneObject *> ContentLibrary::Impl::ResolveObjectPath(FileBuild &build, std::string_view text,
                                                              const std::string &context) {
    if (text.empty() || text.front() != '#')
        return Error{context + ": expected a reference \"#id\" or \"#id/child\", got \"" + std::string(text) + "\""};
    text.remove_prefix(1);
    const auto slash = text.find('/');
    const std::string_view id = text.substr(0, slash);
    auto it = build.ids.find(id);
    if (it == build.ids.end())
        return Error{context + ": no object with id \"" + std::string(id) + "\" in this file"};
    SceneObject *object = it->second;
    if (slash != std::string_view::npos) {
        object = object->FindChild(text.substr(slash + 1));
        if (!object)
            return Error{context + ": \"" + std::string(id) + "\" has no child \"" +
                         std::string(text.substr(slash + 1)) + "\""};
    }
    return object;
}

// Writes one JSON value to address, which must hold the C++ type that field.type stands for, as
// the casts check nothing. An array field calls it once per element. null empties an object,
// component, template or material reference; for the other types it is an error.
Result<void> ContentLibrary::Impl::ApplyElement(FileBuild &build, const FieldInfo &field, void *address,
                                                const Json &value, const std::string &context) {
    auto expected = [&]() {
        return Error{context + ": expected " + FieldTypeName(field.type) + ", got " + Describe(value)};
    };
    switch (field.type) {
    case FieldType::Float:
        if (!ReadNumber(value, *static_cast<float *>(address)))
            return expected();
        return Success();
    case FieldType::Int: {
        if (!value.is_number_integer())
            return expected();
        const auto wide = value.get<std::int64_t>();
        // The parser stores whole numbers without a minus sign as unsigned, so 5 enters this
        // branch and is stored inside it, while -5 goes on to the cast below. A huge unsigned
        // value read as signed could turn negative, so the limit is tested on the unsigned form:
        // 3000000000 is over 2147483647 and is refused.
        if (value.is_number_unsigned() || wide < std::numeric_limits<int>::min() ||
            wide > std::numeric_limits<int>::max()) {
            if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::numeric_limits<int>::max()) {
                *static_cast<int *>(address) = static_cast<int>(value.get<std::uint64_t>());
                return Success();
            }
            return Error{context + ": " + Describe(value) + " does not fit a 32-bit integer"};
        }
        *static_cast<int *>(address) = static_cast<int>(wide);
        return Success();
    }
    case FieldType::Bool:
        if (!value.is_boolean())
            return expected();
        *static_cast<bool *>(address) = value.get<bool>();
        return Success();
    case FieldType::String:
        if (!value.is_string())
            return expected();
        *static_cast<std::string *>(address) = value.get<std::string>();
        return Success();
    case FieldType::Vec2:
        if (!ReadVector(value, &static_cast<Vec2 *>(address)->x, 2))
            return expected();
        return Success();
    case FieldType::Vec3:
        if (!ReadVector(value, &static_cast<Vec3 *>(address)->x, 3))
            return expected();
        return Success();
    case FieldType::Color:
        if (!ReadColor(value, *static_cast<Color *>(address)))
            return expected();
        return Success();
    case FieldType::Object: {
        if (value.is_null()) {
            *static_cast<ObjectRef *>(address) = ObjectRef();
            return Success();
        }
        if (!value.is_string())
            return expected();
        Result<SceneObject *> target = ResolveObjectPath(build, value.get<std::string>(), context);
        if (!target)
            return target.Fault();
        *static_cast<ObjectRef *>(address) = ObjectRef(*target);
        return Success();
    }
    case FieldType::Component: {
        auto *ref = static_cast<Ref<Component> *>(address);
        if (value.is_null()) {
            *ref = Ref<Component>();
            return Success();
        }
        if (!value.is_string())
            return expected();
        std::string text = value.get<std::string>();
        const ClassInfo *wanted = field.referencedClass;
        // "#player:Health" picks the component by class; without a colon the field's own class is
        // used. The named class must be that class or derive from it, or the reference would hold
        // an object of the wrong type.
        if (const auto colon = text.rfind(':'); colon != std::string::npos) {
            const std::string className = text.substr(colon + 1);
            const ClassInfo *named = ClassRegistry::Instance().Find(className);
            if (!named)
                return Error{context + ": unknown class \"" + className + "\""};
            if (!named->IsA(*wanted))
                return Error{context + ": " + className + " is not a " + wanted->Name()};
            wanted = named;
            text.resize(colon);
        }
        Result<SceneObject *> target = ResolveObjectPath(build, text, context);
        if (!target)
            return target.Fault();
        Component *component = (*target)->Get(*wanted);
        if (!component)
            return Error{context + ": \"" + text + "\" has no " + wanted->Name()};
        *ref = Ref<Component>(component);
        return Success();
    }
    case FieldType::Template: {
        auto *ref = static_cast<TemplateRef *>(address);
        if (value.is_null()) {
            *ref = TemplateRef{};
            return Success();
        }
        if (!value.is_string())
            return expected();
        const std::string text = value.get<std::string>();
        // Text starting with '#' takes an object of this same file as the one to spawn from; other
        // text is a path under templates.
        if (!text.empty() && text.front() == '#') {
            Result<SceneObject *> target = ResolveObjectPath(build, text, context);
            if (!target)
                return target.Fault();
            ref->root = ObjectRef(*target);
            return Success();
        }
        Result<SceneObject *> root = LoadTemplate(text);
        if (!root)
            return Error{context + ": " + root.Fault().message};
        // Spawned as it stands, so it must pass its own checks.
        if (auto fault = templateFaults.find(text); fault != templateFaults.end())
            return Error{context + ": " + fault->second.message};
        ref->root = ObjectRef(*root);
        return Success();
    }
    case FieldType::Material: {
        auto *ref = static_cast<MaterialRef *>(address);
        if (value.is_null()) {
            *ref = MaterialRef{};
            return Success();
        }
        if (!value.is_string())
            return expected();
        Result<MaterialRef> material = owner.Material(value.get<std::string>());
        if (!material)
            return Error{context + ": " + material.Fault().message};
        *ref = *material;
        return Success();
    }
    }
    return expected();
}

template <typename T> void ResizeArray(void *address, std::size_t size) {
    static_cast<std::vector<T> *>(address)->assign(size, T{});
}

// Sends a plain field straight to ApplyElement; for an array it sizes the vector and then fills
// it. The JSON array replaces what the field held, including values copied from a template, so
// nothing is appended.
Result<void> ContentLibrary::Impl::ApplyField(FileBuild &build, const FieldInfo &field, void *address,
                                              const Json &value, const std::string &context) {
    if (!field.isArray)
        return ApplyElement(build, field, address, value, context);
    if (!value.is_array())
        return Error{context + ": expected an array of " + FieldTypeName(field.type) + ", got " + Describe(value)};
    if (value.size() > kMaxArrayLength)
        return Error{context + ": an array of " + std::to_string(value.size()) + " elements is more than " +
                     std::to_string(kMaxArrayLength)};
    const std::size_t n = value.size();
    auto each = [&](auto *vec) -> Result<void> {
        using Vec = std::remove_pointer_t<decltype(vec)>;
        // Sized before the loop, so the addresses handed to ApplyElement stay put. Messages name
        // the element, such as "points[2]".
        vec->assign(n, typename Vec::value_type{});
        for (std::size_t i = 0; i < n; ++i) {
            Result<void> r = ApplyElement(build, field, &(*vec)[i], value[i], context + "[" + std::to_string(i) + "]");
            if (!r)
                return r;
        }
        return Success();
    };
    switch (field.type) {
    case FieldType::Float:
        return each(static_cast<std::vector<float> *>(address));
    case FieldType::Int:
        return each(static_cast<std::vector<int> *>(address));
    case FieldType::String:
        return each(static_cast<std::vector<std::string> *>(address));
    case FieldType::Vec2:
        return each(static_cast<std::vector<Vec2> *>(address));
    case FieldType::Vec3:
        return each(static_cast<std::vector<Vec3> *>(address));
    case FieldType::Color:
        return each(static_cast<std::vector<Color> *>(address));
    case FieldType::Object:
        return each(static_cast<std::vector<ObjectRef> *>(address));
    case FieldType::Component:
        return each(static_cast<std::vector<Ref<Component>> *>(address));
    case FieldType::Template:
        return each(static_cast<std::vector<TemplateRef> *>(address));
    case FieldType::Material:
        return each(static_cast<std::vector<MaterialRef> *>(address));
    case FieldType::Bool: {
        // std::vector<bool> has no element addresses: read into a plain array first.
        auto *vec = static_cast<std::vector<bool> *>(address);
        vec->assign(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            if (!value[i].is_boolean())
                return Error{context + "[" + std::to_string(i) + "]: expected true or false, got " +
                             Describe(value[i])};
            (*vec)[i] = value[i].get<bool>();
        }
        return Success();
    }
    }
    return Success();
}

// Fills one component from its JSON. A new component's description and an override's fields arrive
// in the same shape, except that the first also carries "class", which is passed over.
Result<void> ContentLibrary::Impl::ApplyFields(FileBuild &build, const FileBuild::PendingFields &pending) {
    const ClassInfo &info = pending.component->Reflected();
    const std::string prefix = build.file + ": " + pending.where + " > " + info.Name();
    if (!pending.fields->is_object())
        return Error{prefix + ": expected an object of fields"};
    for (const auto &[key, value] : pending.fields->items()) {
        if (key == "class")
            continue;
        if (key == "enabled") {
            if (!value.is_boolean())
                return Error{prefix + ".enabled: expected true or false, got " + Describe(value)};
            pending.component->SetEnabled(value.get<bool>());
            continue;
        }
        // A key that matches no field is an error, so a typo in content does not go unnoticed.
        const FieldInfo *field = info.FindField(key);
        if (!field)
            return Error{prefix + "." + key + ": unknown field"};
        Result<void> applied = ApplyField(build, *field, field->address(*pending.component), value, prefix + "." + key);
        if (!applied)
            return applied;
    }
    return Success();
}

// Takes the object's own components before its children and stops at the first fault; where grows
// by a child's name on the way down. A check's message is joined to the class name with a dot, so
// its wording has to read on from there.
Result<void> ContentLibrary::Impl::RunChecks(FileBuild &build, SceneObject &object, const std::string &where) {
    for (Component *component : object.Components()) {
        for (const ClassInfo::ContentCheck *check : component->Reflected().AllChecks()) {
            Result<void> ok = (*check)(*component);
            if (!ok)
                return Error{build.file + ": " + where + " > " + component->Reflected().Name() + "." +
                             ok.Fault().message};
        }
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        SceneObject *child = object.Child(i);
        Result<void> ok = RunChecks(build, *child, where + "/" + child->Name());
        if (!ok)
            return ok;
    }
    return Success();
}

// Fills components in the order they were queued, so if two entries set the same field the later
// one stands. The list is cleared only on success; after a failure both callers undo the build.
Result<void> ContentLibrary::Impl::ResolveFields(FileBuild &build) {
    for (const auto &pending : build.pending) {
        Result<void> applied = ApplyFields(build, pending);
        if (!applied)
            return applied;
    }
    build.pending.clear();
    return Success();
}

// Resolves the fields of the whole file before the first check, since a check may follow a
// reference to another object. Here a failed check fails the file, whereas LoadTemplate stores it
// and carries on.
Result<void> ContentLibrary::Impl::FinishFile(FileBuild &build, const std::vector<SceneObject *> &tops) {
    if (Result<void> resolved = ResolveFields(build); !resolved)
        return resolved;
    for (SceneObject *top : tops) {
        Result<void> checked = RunChecks(build, *top, top->Name());
        if (!checked)
            return checked;
    }
    return Success();
}

} // namespace platform
