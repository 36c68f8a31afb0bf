/*
 * Sets a component's fields from the JSON members a file gives for it. Apply walks the members and
 * finds the field description for a name, ApplyField splits arrays into elements, and ApplyElement
 * converts a single value by the field's type, handing component and template references to their
 * own methods. References to objects of the file go through the build's ids, so those objects must
 * already exist. The first error ends the walk and is returned, while fields written before it
 * keep their new values. The context string grows on the way down, so a message can name the exact
 * field or element.
 */
#include "platform/content/FieldReader.h"

#include "platform/content/ContentLibrary.h"
#include "platform/content/ContentValues.h"
#include "platform/core/Scene.h"

#include <limits>
#include <sstream>

namespace platform {
namespace {

// The shared message for a value of the wrong kind or form; range and lookup errors word their
// own.
Error Expected(const FieldInfo &field, const Json &value, const std::string &context) {
    return Error{context + ": expected " + FieldTypeName(field.type) + ", got " + value.Describe()};
}

std::string Bound(double bound) {
    std::ostringstream text;
    text << bound;
    return text.str();
}

// Each coordinate of a read value against the field's declared range.
Result<void> InRange(const FieldInfo &field, const float *coordinates, std::size_t count, const Json &value,
                     const std::string &context) {
    if (!field.range)
        return Success();
    // Both ends of the range are allowed. The test asks for "not inside" rather than "outside", so
    // a NaN would be refused too. One coordinate out of range refuses the whole value, and the
    // message quotes all of it.
    for (std::size_t i = 0; i < count; ++i)
        if (!(coordinates[i] >= field.range->min && coordinates[i] <= field.range->max))
            return Error{context + ": must be between " + Bound(field.range->min) + " and " + Bound(field.range->max) +
                         ", got " + value.Describe()};
    return Success();
}

// Two refusals come before the range: 2.5 and 2.0 are not integers because of how they are
// written, while 3000000000 is an integer but too large for an int. The output is written only
// after every test has passed.
Result<void> ReadInt(const Json &value, int &out, const FieldInfo &field, const std::string &context) {
    if (!value.IsInteger())
        return Expected(field, value, context);
    const std::optional<int> number = value.AsInt();
    if (!number)
        return Error{context + ": " + value.Describe() + " does not fit a 32-bit integer"};
    if (field.range && (*number < field.range->min || *number > field.range->max))
        return Error{context + ": must be between " + Bound(field.range->min) + " and " + Bound(field.range->max) +
                     ", got " + value.Describe()};
    out = *number;
    return Success();
}

} // namespace

FieldReader::FieldReader(ContentLibrary &content, Scene &scene, const FileBuild &build)
    : _content(content), _scene(scene), _build(build) {}

Result<void> FieldReader::Apply(const FileBuild::PendingFields &pending) const {
    const ClassInfo &info = pending.component->Reflected();
    const std::string prefix = _build.file + ": " + pending.where + " > " + info.Name();
    if (!pending.fields->IsObject())
        return Error{prefix + ": expected an object of fields"};
    // Members come in file order, and the parser keeps one entry per name, so a repeated name is
    // applied once, with its last value.
    for (const auto &[key, value] : pending.fields->Members()) {
        if (key == "class")
            continue;
        // Goes through SetEnabled instead of a reflected address. The name is taken before the
        // field lookup, so a reflected field called "enabled" would not be reached from here.
        if (key == "enabled") {
            if (!value.IsBool())
                return Error{prefix + ".enabled: expected true or false, got " + value.Describe()};
            pending.component->SetEnabled(value.AsBool());
            continue;
        }
        const FieldInfo *field = info.FindField(key);
        if (!field)
            return Error{prefix + "." + ShortName(key) + ": unknown field"};
        // The address carries no type from here on: field.type alone decides what it is cast to,
        // so the two must agree.
        Result<void> applied = ApplyField(*field, field->address(*pending.component), value, prefix + "." + key);
        if (!applied)
            return applied;
    }
    return Success();
}

Result<void> FieldReader::ApplyField(const FieldInfo &field, void *address, const Json &value,
                                     const std::string &context) const {
    if (!field.isArray)
        return ApplyElement(field, address, value, context);
    if (!value.IsArray())
        return Error{context + ": expected an array of " + FieldTypeName(field.type) + ", got " + value.Describe()};
    // Checked before the vector is sized, so the file cannot ask for a larger allocation: 10000
    // elements pass, 10001 are refused.
    if (value.Size() > kMaxArrayLength)
        return Error{context + ": an array of " + std::to_string(value.Size()) + " elements is more than " +
                     std::to_string(kMaxArrayLength)};
    const std::size_t n = value.Size();
    // Sizes the vector first and fills it afterwards, so element addresses stay valid while
    // ApplyElement writes through them. Old contents are replaced by default values, and [] leaves
    // the vector empty. Elements are read with the field's own description, so a number's declared
    // range is tested for each of them, and a fault in the third is reported at [2].
    auto each = [&](auto *vec) -> Result<void> {
        using Vec = std::remove_pointer_t<decltype(vec)>;
        vec->assign(n, typename Vec::value_type{});
        for (std::size_t i = 0; i < n; ++i) {
            Result<void> r = ApplyElement(field, &(*vec)[i], value[i], context + "[" + std::to_string(i) + "]");
            if (!r)
                return r;
        }
        return Success();
    };
    // Each cast has to name the vector type the field really has, because nothing checks it at run
    // time. A new element type needs a case here as well as in ApplyElement.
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
        // std::vector<bool> has no element addresses: each element is set in place.
        auto *vec = static_cast<std::vector<bool> *>(address);
        vec->assign(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            if (!value[i].IsBool())
                return Error{context + "[" + std::to_string(i) + "]: expected true or false, got " +
                             value[i].Describe()};
            (*vec)[i] = value[i].AsBool();
        }
        return Success();
    }
    }
    return Success();
}

// The address is that of a single value: the field itself, or one element of its vector.
Result<void> FieldReader::ApplyElement(const FieldInfo &field, void *address, const Json &value,
                                       const std::string &context) const {
    switch (field.type) {
    case FieldType::Float:
        // The number is stored first and its range tested in place, so an out-of-range value is
        // already in the field when the error is returned.
        if (!ReadNumber(value, *static_cast<float *>(address)))
            return Expected(field, value, context);
        return InRange(field, static_cast<float *>(address), 1, value, context);
    case FieldType::Int:
        return ReadInt(value, *static_cast<int *>(address), field, context);
    case FieldType::Bool:
        if (!value.IsBool())
            return Expected(field, value, context);
        *static_cast<bool *>(address) = value.AsBool();
        return Success();
    case FieldType::String:
        if (!value.IsString())
            return Expected(field, value, context);
        *static_cast<std::string *>(address) = value.AsString();
        return Success();
    case FieldType::Vec2:
        // Reads and checks the coordinates as floats in a row starting at x, which needs y to
        // follow x in memory without a gap.
        if (!ReadVector(value, &static_cast<Vec2 *>(address)->x, 2))
            return Expected(field, value, context);
        return InRange(field, &static_cast<Vec2 *>(address)->x, 2, value, context);
    case FieldType::Vec3:
        if (!ReadVector(value, &static_cast<Vec3 *>(address)->x, 3))
            return Expected(field, value, context);
        return InRange(field, &static_cast<Vec3 *>(address)->x, 3, value, context);
    case FieldType::Color:
        // ReadColor assigns only once the whole colour has been read, so a refused one leaves the
        // field as it was. A declared range is not consulted for colours.
        if (!ReadColor(value, *static_cast<Color *>(address)))
            return Expected(field, value, context);
        return Success();
    case FieldType::Object: {
        if (value.IsNull()) {
            *static_cast<ObjectRef *>(address) = ObjectRef();
            return Success();
        }
        if (!value.IsString())
            return Expected(field, value, context);
        // Resolve starts its message with the context itself, so its fault is passed on unchanged.
        // Faults from the content library do not get the context that way, and it is added to them
        // by hand.
        Result<SceneObject *> target = _build.Resolve(value.AsString(), context);
        if (!target)
            return target.Fault();
        *static_cast<ObjectRef *>(address) = ObjectRef(*target);
        return Success();
    }
    case FieldType::Component:
        return ApplyComponentRef(field, address, value, context);
    case FieldType::Template:
        return ApplyTemplateRef(field, address, value, context);
    case FieldType::Material: {
        auto *ref = static_cast<MaterialRef *>(address);
        if (value.IsNull()) {
            *ref = MaterialRef{};
            return Success();
        }
        if (!value.IsString())
            return Expected(field, value, context);
        Result<MaterialRef> material = _content.Material(value.AsString());
        if (!material)
            return Error{context + ": " + material.Fault().message};
        *ref = *material;
        return Success();
    }
    }
    return Expected(field, value, context);
}

// "#id", "#id/child", or either with ":Class" to pick a component of a class derived from the field's.
Result<void> FieldReader::ApplyComponentRef(const FieldInfo &field, void *address, const Json &value,
                                            const std::string &context) const {
    auto *ref = static_cast<Ref<Component> *>(address);
    if (value.IsNull()) {
        *ref = Ref<Component>();
        return Success();
    }
    if (!value.IsString())
        return Expected(field, value, context);
    std::string text = value.AsString();
    const ClassInfo *wanted = field.referencedClass;
    // The last colon splits off the class: "#gate/leaf:Door" asks for a Door on "#gate/leaf".
    // Without a colon the field's own class is looked for.
    if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        const std::string className = text.substr(colon + 1);
        const ClassInfo *named = ClassRegistry::Instance().Find(className);
        if (!named)
            return Error{context + ": unknown class " + Quote(className)};
        // The reference is stored as a plain Ref<Component>, so this test is what keeps a
        // component of an unrelated class out of the field.
        if (!named->IsA(*wanted))
            return Error{context + ": " + ShortName(className) + " is not a " + wanted->Name()};
        wanted = named;
        // Cut before Resolve, which would otherwise take the class name as part of the id or child
        // path.
        text.resize(colon);
    }
    Result<SceneObject *> target = _build.Resolve(text, context);
    if (!target)
        return target.Fault();
    // Searches with the narrower class when one was named, so an object that has only a component
    // of the field's base class is refused.
    Component *component = (*target)->Get(*wanted);
    if (!component)
        return Error{context + ": " + Quote(text) + " has no " + wanted->Name()};
    *ref = Ref<Component>(component);
    return Success();
}

// A template path under templates/, or "#id" for an object of this file to copy as it is when spawned.
Result<void> FieldReader::ApplyTemplateRef(const FieldInfo &field, void *address, const Json &value,
                                           const std::string &context) const {
    auto *ref = static_cast<TemplateRef *>(address);
    if (value.IsNull()) {
        *ref = TemplateRef{};
        return Success();
    }
    if (!value.IsString())
        return Expected(field, value, context);
    const std::string &text = value.AsString();
    // The empty test comes first because front() is undefined on an empty string; an empty text
    // goes on to the library as a path.
    if (!text.empty() && text.front() == '#') {
        Result<SceneObject *> target = _build.Resolve(text, context);
        if (!target)
            return target.Fault();
        ref->root = ObjectRef(*target);
        return Success();
    }
    // Spawned as it stands, so it must pass its own checks.
    Result<SceneObject *> root = _content.Template(text, _scene);
    if (!root)
        return Error{context + ": " + root.Fault().message};
    ref->root = ObjectRef(*root);
    return Success();
}

} // namespace platform
