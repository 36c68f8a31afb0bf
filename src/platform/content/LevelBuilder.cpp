/*
 * Turns the JSON of a level or template into scene objects in stages: parse, build the object
 * trees, fill in the components' fields, then run checks. Each file being built has its own
 * FileBuild, which carries its ids, its parentless objects and the fields still waiting, and which
 * is undone if building the objects or filling the fields fails. Placing a template leads from
 * BuildObject through LoadTemplate to another file and back into BuildObject, so files nest on the
 * call stack. BuildLevel and Template set _scene first, and the later steps rely on it.
 */
#include "platform/content/LevelBuilder.h"

#include "platform/content/ContentLibrary.h"
#include "platform/content/ContentValues.h"
#include "platform/content/FieldReader.h"
#include "platform/content/LevelChecks.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"

#include <cmath>

namespace platform {
namespace {

// Deeper trees, and longer chains of templates loading templates, are refused: building, copying and checking go one
// call deeper per level, and a phone page's stack may be small.
constexpr int kMaxDepth = 32;
constexpr int kMaxTemplateLoads = 16;

// Each coordinate of a transform, far beyond any level and far inside what float arithmetic survives: a tile scaled by
// 1e38 overflows every position below it.
constexpr float kMaxPosition = 100000.0f;
constexpr float kMaxRotationDegrees = 3600.0f;
constexpr float kMaxScale = 1000.0f;

// A NaN coordinate fails these comparisons, so it is refused along with values that are too large.
bool Within(const Vec3 &v, float limit) {
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

// The cast drops the decimals to_string would print for a float: 1000.0f reads "must be between
// -1000 and 1000".
std::string Limits(float limit) {
    const std::string bound = std::to_string(static_cast<int>(limit));
    return "must be between -" + bound + " and " + bound;
}

} // namespace

// The caller's roots are emptied at once and filled only on success, so after a failure the list
// holds no pointers to undone objects.
Result<void> LevelBuilder::BuildLevel(std::string_view file, std::string_view text, Scene &scene,
                                      std::vector<SceneObject *> &roots) {
    _scene = &scene;
    roots.clear();
    Result<Json> parsed = ParseJson(file, text);
    if (!parsed)
        return parsed.Fault();
    const Json &doc = *parsed;
    // Nothing is in the scene yet, so the plain returns below need no undo. Once BuildObjects has
    // started, failures must go through the shared exit that calls Undo.
    FileBuild build;
    build.file = std::string(file);
    if (!doc.IsObject())
        return Error{build.file + ": expected an object with \"objects\""};
    for (const auto &[key, value] : doc.Members())
        if (key != "objects")
            return Error{build.file + ": unknown key " + Quote(key)};
    const Json *objects = doc.Find("objects");
    if (!objects || !objects->IsArray())
        return Error{build.file + ": \"objects\" must be an array"};
    std::vector<SceneObject *> tops;
    Result<void> result = BuildObjects(build, *objects, nullptr, "", &tops, 0);
    if (result)
        result = FinishFile(build, tops);
    // Level checks come last because they look at the whole level with its fields filled in. A
    // failure in an earlier stage skips the later ones and keeps its own error.
    if (result)
        result = RunLevelChecks(build.file, tops);
    if (!result) {
        build.Undo(*_scene);
        return result;
    }
    roots = std::move(tops);
    return Success();
}

// Unlike a placement, which goes straight to LoadTemplate, this refuses a template with a recorded
// check fault. The template stays in the library, so asking again finds it and reports the same
// fault without reading the file again.
Result<SceneObject *> LevelBuilder::Template(std::string_view path, Scene &scene) {
    _scene = &scene;
    Result<SceneObject *> root = LoadTemplate(path, 0);
    if (root)
        if (const Error *fault = _templates.FaultOf(path))
            return *fault;
    return root;
}

Result<SceneObject *> LevelBuilder::LoadTemplate(std::string_view path, int depth) {
    if (SceneObject *root = _templates.Find(path))
        return root;
    // The count covers loads in progress, not templates loaded in total: with 16 under way, a
    // seventeenth nested one is refused, while any number may load one after another.
    if (_loadsUnderWay >= kMaxTemplateLoads)
        return Error{"templates/" + ShortName(path) + ".json: templates load one another more than " +
                     std::to_string(kMaxTemplateLoads) + " deep"};
    ++_loadsUnderWay;
    // The result is held in a variable so that the count goes down on success and failure alike;
    // an early return here would leave it too high for later loads.
    Result<SceneObject *> loaded = LoadTemplateFile(path, depth);
    --_loadsUnderWay;
    return loaded;
}

// Has the stages of BuildLevel, but can't use FinishFile: a field that fails to resolve discards
// the template, while a failed check only marks it.
Result<SceneObject *> LevelBuilder::LoadTemplateFile(std::string_view path, int depth) {
    const std::string file = "templates/" + std::string(path) + ".json";
    Result<std::string> text = _content.ReadFile(file);
    // A file that exists but can't be read keeps its own error; only an absent one is reported as
    // "no such template".
    if (!text)
        return _content.HasFile(file) ? text.Fault() : Error{ShortName(file) + ": no such template"};
    Result<Json> parsed = ParseJson(file, *text);
    if (!parsed)
        return parsed.Fault();
    const Json &doc = *parsed;
    FileBuild build;
    build.file = file;
    build.prototype = true;
    if (!doc.IsObject())
        return Error{file + ": expected one object"};
    // The loading mark covers only the building of the objects, where other templates get placed.
    // EndLoading must come before the result is examined so that a failed build closes the mark
    // too. Field resolving happens outside it.
    if (Result<void> notInside = _templates.BeginLoading(path); !notInside)
        return notInside.Fault();
    Result<SceneObject *> root = BuildObject(build, doc, nullptr, "", depth);
    _templates.EndLoading();
    if (!root) {
        build.Undo(*_scene);
        return root.Fault();
    }
    // Registered before its fields resolve, so a template may name itself (an enemy that splits into its kind).
    _templates.Add(path, **root);
    Result<void> resolved = ResolveFields(build);
    if (!resolved) {
        // The library entry goes before the objects do; otherwise a later Find could hand out a
        // root that has been undone.
        _templates.Remove(path);
        build.Undo(*_scene);
        return resolved.Fault();
    }
    // A failed check is not a failed load: the root is still returned, so a level can place the
    // template and supply through overrides what the check found missing. The copy is then checked
    // as part of the file that places it.
    if (Result<void> checked = RunChecks(build, **root, ShortName((*root)->Name())); !checked)
        _templates.SetFault(path, checked.Fault());
    return *root;
}

// For top-level objects, parent is null and roots collects them; for children, roots is null
// because the parent already holds them. The first bad object ends the loop, and those built
// before it are left for the file's Undo.
Result<void> LevelBuilder::BuildObjects(FileBuild &build, const Json &objects, SceneObject *parent,
                                        const std::string &where, std::vector<SceneObject *> *roots, int depth) {
    if (objects.Size() > kMaxArrayLength)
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

Result<SceneObject *> LevelBuilder::BuildObject(FileBuild &build, const Json &desc, SceneObject *parent,
                                                const std::string &where, int depth) {
    // Top-level objects of a level are at depth 0 and their children at 1, so depth 32 is still
    // built and 33 refused. A template loaded for a placement at depth 5 starts its own root at 5.
    if (depth > kMaxDepth)
        return Error{build.file + ": " + (where.empty() ? std::string("objects") : where) +
                     ": objects nested deeper than " + std::to_string(kMaxDepth) + " (placed templates included)"};
    if (!desc.IsObject())
        return Error{build.file + ": " + (where.empty() ? std::string("objects") : where) +
                     ": expected an object, got " + desc.Describe()};
    // "name" wins over "id", and "Object" stands in when both are absent. The path built from it
    // is for error messages: an object with id "Door" inside "Room" is reported as "Room/Door".
    std::string name = "Object";
    const Json *id = desc.Find("id");
    if (id) {
        if (!id->IsString())
            return Error{build.file + ": " + where + ": \"id\" must be a string"};
        name = id->AsString();
    }
    const Json *givenName = desc.Find("name");
    if (givenName) {
        if (!givenName->IsString())
            return Error{build.file + ": " + where + ": \"name\" must be a string"};
        name = givenName->AsString();
    }
    const std::string path = where.empty() ? ShortName(name) : where + "/" + ShortName(name);

    SceneObject *object = nullptr;
    const Json *templatePath = desc.Find("template");
    if (templatePath) {
        if (!templatePath->IsString())
            return Error{build.file + ": " + path + ".template: expected a template path"};
        Result<SceneObject *> source = LoadTemplate(templatePath->AsString(), depth);
        if (!source)
            return Error{build.file + ": " + path + ".template: " + source.Fault().message};
        // The copy keeps the template's own name unless "name" is given; an "id" alone doesn't
        // rename it, though it does appear in the error path.
        object = &_scene->CopyUnawake(**source, parent, build.prototype);
        if (givenName)
            object->SetName(name);
    } else {
        object = &_scene->CreateObject(name, parent, build.prototype);
    }
    // Recorded before the id and properties are examined, so that a failure in either still leaves
    // the object where Undo can find it. Children aren't listed, as they hang under a recorded
    // object.
    if (!parent)
        build.created.push_back(object);
    // An id has to be unique within one file only. A placed template's ids were collected in that
    // template's own FileBuild, so they don't clash with the ids here.
    if (id && !build.ids.emplace(id->AsString(), object).second)
        return Error{build.file + ": " + path + ": the id " + Quote(id->AsString()) + " is used twice"};
    Result<void> applied =
        ApplyObjectProperties(build, desc, *object, path, templatePath ? Source::Placement : Source::Object, depth);
    if (!applied)
        return applied.Fault();
    return object;
}

// Keys take effect one by one, so a bad key leaves the earlier ones applied; callers pass the
// error up to where the whole file is undone. The source decides which keys are allowed, and depth
// matters only for children and what is placed below them.
Result<void> LevelBuilder::ApplyObjectProperties(FileBuild &build, const Json &desc, SceneObject &object,
                                                 const std::string &where, Source source, int depth) {
    auto fail = [&](const std::string &key, const std::string &what) {
        return Error{build.file + ": " + where + "." + ShortName(key) + ": " + what};
    };
    Transform &t = object.GetTransform();
    for (const auto &[key, value] : desc.Members()) {
        // An override's name and components are applied by ApplyOverride.
        if (key == "id" || key == "name" || key == "template" || (source == Source::Override && key == "components")) {
            continue;
        } else if (key == "tag") {
            if (!value.IsString())
                return fail(key, "expected a string, got " + value.Describe());
            object.SetTag(value.AsString());
        } else if (key == "active") {
            if (!value.IsBool())
                return fail(key, "expected true or false, got " + value.Describe());
            object.SetOwnActive(value.AsBool());
        } else if (key == "keep") {
            if (!value.IsBool())
                return fail(key, "expected true or false, got " + value.Describe());
            object.SetKeepAcrossLoads(value.AsBool());
        } else if (key == "position") {
            Vec3 v;
            // The three numbers are written through the address of x, which relies on x, y and z
            // lying next to each other in Vec3.
            if (!ReadVector(value, &v.x, 3))
                return fail(key, "expected an array of 3 numbers, got " + value.Describe());
            if (!Within(v, kMaxPosition))
                return fail(key, Limits(kMaxPosition) + ", got " + value.Describe());
            t.SetLocalPosition(v);
        } else if (key == "rotation") {
            Vec3 v;
            if (!ReadVector(value, &v.x, 3))
                return fail(key, "expected an array of 3 angles in degrees, got " + value.Describe());
            if (!Within(v, kMaxRotationDegrees))
                return fail(key, Limits(kMaxRotationDegrees) + " degrees, got " + value.Describe());
            // The file gives angles in degrees per axis; the transform stores a quaternion, so the
            // limit has to be tested before the conversion.
            t.SetLocalRotation(EulerToQuat(v));
        } else if (key == "scale") {
            Vec3 v;
            float uniform;
            // A single number is tried first and spread over the axes: 2 becomes (2, 2, 2). Both
            // forms then pass the same limit, which lets zero and negative scales through.
            if (ReadNumber(value, uniform))
                v = Vec3(uniform);
            else if (!ReadVector(value, &v.x, 3))
                return fail(key, "expected a number or an array of 3 numbers, got " + value.Describe());
            if (!Within(v, kMaxScale))
                return fail(key, Limits(kMaxScale) + ", got " + value.Describe());
            t.SetLocalScale(v);
        } else if (key == "components") {
            if (Result<void> added = ApplyComponents(build, value, object, where); !added)
                return added;
        } else if (key == "children") {
            if (!value.IsArray())
                return fail(key, "expected an array of objects");
            // Children go one level deeper. On a placement they are added to the copy, next to the
            // children it got from the template.
            Result<void> built = BuildObjects(build, value, &object, where, nullptr, depth + 1);
            if (!built)
                return built;
        } else if (key == "overrides" && source == Source::Placement) {
            // On an object without a template this condition is false, so "overrides" ends up as
            // an unknown key.
            if (Result<void> applied = ApplyOverrides(build, value, object, where, depth); !applied)
                return applied;
        } else {
            return fail(key, "unknown key");
        }
    }
    return Success();
}

// Adds the components now; their fields wait in the build until every object of the file exists.
Result<void> LevelBuilder::ApplyComponents(FileBuild &build, const Json &components, SceneObject &object,
                                           const std::string &where) {
    auto fail = [&](const std::string &what) { return Error{build.file + ": " + where + ".components: " + what}; };
    if (!components.IsArray())
        return fail("expected an array of components");
    if (components.Size() > kMaxArrayLength)
        return fail("too many components");
    for (const Json &c : components) {
        // An entry that isn't an object gets a null class field, and so the same error as one
        // without "class".
        const Json *classField = c.IsObject() ? c.Find("class") : nullptr;
        if (!classField || !classField->IsString())
            return fail("each component needs \"class\"");
        const std::string &className = classField->AsString();
        const ClassInfo *info = ClassRegistry::Instance().Find(className);
        // The two base classes are refused by identity, so classes derived from them still pass.
        if (!info || info == &ClassOf<Component>() || info == &ClassOf<Behaviour>())
            return Error{build.file + ": " + where + " > " + ShortName(className) + ": unknown class " +
                         Quote(className)};
        // The comparison is with the class that carries the limit, not the one being added, so two
        // different subclasses exclude each other. If the limit sits on Mover, an object with a
        // Walker refuses a Flyer: "at most one Mover, and this one already has a Walker".
        if (const ClassInfo *single = info->OnePerObjectClass())
            for (const Component *held : object.Components())
                if (held->Reflected().IsA(*single))
                    return Error{build.file + ": " + where + " > " + className + ": an object holds at most one " +
                                 single->Name() + ", and this one already has " +
                                 (&held->Reflected() == info ? "one" : "a " + held->Reflected().Name())};
        Component *component = object.Add(*info);
        // Only a pointer to the JSON is queued, so the parsed document must outlive ResolveFields.
        // It does: the function that parsed it also runs the resolving before it returns.
        build.pending.push_back({component, where, &c});
    }
    return Success();
}

// {"Child/Path": {changes}, "": {changes to the placed root}}.
Result<void> LevelBuilder::ApplyOverrides(FileBuild &build, const Json &overrides, SceneObject &object,
                                          const std::string &where, int depth) {
    if (!overrides.IsObject())
        return Error{build.file + ": " + where + ".overrides: expected an object of overrides by child path"};
    for (const auto &[childPath, changes] : overrides.Members()) {
        // The empty path means the placed root itself. Any other path must name an existing child,
        // so a misspelt one is an error and doesn't create an object.
        SceneObject *target = childPath.empty() ? &object : object.FindChild(childPath);
        if (!target)
            return Error{build.file + ": " + where + ".overrides: no child " + Quote(childPath) + " in the template"};
        const std::string targetWhere = childPath.empty() ? where : where + "/" + ShortName(childPath);
        if (Result<void> applied = ApplyOverride(build, changes, *target, targetWhere, depth); !applied)
            return applied;
    }
    return Success();
}

// Changes to one object of a placed template: fields of the components it has, its name, and the object keys
// (tag, active, transform); its structure (children, id, template) is the template's.
Result<void> LevelBuilder::ApplyOverride(FileBuild &build, const Json &changes, SceneObject &target,
                                         const std::string &where, int depth) {
    if (!changes.IsObject())
        return Error{build.file + ": " + where + ": expected an object of changes"};
    // This pass takes the keys an override treats differently and refuses the structural ones. The
    // rest fall through to the shared pass at the end, which skips "name" and "components" and
    // rejects unknown keys.
    for (const auto &[key, value] : changes.Members()) {
        if (key == "components") {
            if (!value.IsObject())
                return Error{build.file + ": " + where + ".components: expected an object of fields by class name"};
            for (const auto &[className, fields] : value.Members()) {
                const ClassInfo *info = ClassRegistry::Instance().Find(className);
                // Overrides can change a component but not add one, so a class that is unknown and
                // a class the target lacks give the same error.
                Component *component = info ? target.Get(*info) : nullptr;
                if (!component)
                    return Error{build.file + ": " + where + " > " + ShortName(className) +
                                 ": the template has no such component there"};
                // Queued like a new component's fields, so an override too is resolved only after
                // the file's objects have been built.
                build.pending.push_back({component, where, &fields});
            }
        } else if (key == "name") {
            if (!value.IsString())
                return Error{build.file + ": " + where + ".name: expected a string, got " + value.Describe()};
            target.SetName(value.AsString());
        } else if (key == "children" || key == "overrides" || key == "template" || key == "id") {
            return Error{build.file + ": " + where + "." + ShortName(key) + ": cannot be changed by an override"};
        }
    }
    return ApplyObjectProperties(build, changes, target, where, Source::Override, depth);
}

// Entries are applied in the order they were queued. A template loaded while a field resolves
// works on its own FileBuild, so this list isn't changed during the loop.
Result<void> LevelBuilder::ResolveFields(FileBuild &build) {
    const FieldReader reader(_content, *_scene, build);
    for (const FileBuild::PendingFields &pending : build.pending) {
        Result<void> applied = reader.Apply(pending);
        if (!applied)
            return applied;
    }
    // Drops the pointers into the parsed document, which goes away when the load returns.
    build.pending.clear();
    return Success();
}

// Goes depth first, an object's own components before its children, and stops at the first fault.
// It walks the real tree, so copies of templates are covered with their overrides in place. The
// check's message follows the class name and a dot, so it reads properly when it begins with a
// field name.
Result<void> LevelBuilder::RunChecks(const FileBuild &build, SceneObject &object, const std::string &where) const {
    for (Component *component : object.Components()) {
        for (const ClassInfo::ContentCheck *check : component->Reflected().AllChecks()) {
            Result<void> ok = (*check)(*component);
            if (!ok)
                return Error{build.file + ": " + where + " > " + component->Reflected().Name() + "." +
                             ShortenQuotes(ok.Fault().message)};
        }
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        SceneObject *child = object.Child(i);
        Result<void> ok = RunChecks(build, *child, where + "/" + ShortName(child->Name()));
        if (!ok)
            return ok;
    }
    return Success();
}

// All fields are resolved before the first check runs, because checks read the components' values
// and one top object may refer to another.
Result<void> LevelBuilder::FinishFile(FileBuild &build, const std::vector<SceneObject *> &tops) {
    if (Result<void> resolved = ResolveFields(build); !resolved)
        return resolved;
    for (SceneObject *top : tops) {
        Result<void> checked = RunChecks(build, *top, ShortName(top->Name()));
        if (!checked)
            return checked;
    }
    return Success();
}

} // namespace platform
