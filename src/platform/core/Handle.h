#pragma once
// Checked references: an index plus the generation of the slot it points at. Once the thing is removed the slot's
// generation moves on and every stored reference reads as none, so nothing ever dangles.

#include <cstdint>

namespace platform {

class SceneObject;
class Component;

struct SlotId {
    // Index 0 is never used, so a zero-initialised id means none.
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    bool operator==(const SlotId &) const = default;
};

// Resolution lives in the scene; these are the two entry points the reference types use.
SceneObject *ResolveObject(SlotId id);
Component *ResolveComponent(SlotId id);
[[noreturn]] void ReportDeadReference(const char *what);

class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(SlotId id) : _id(id) {}
    ObjectRef(const SceneObject *object);

    SceneObject *Get() const { return ResolveObject(_id); }
    explicit operator bool() const { return Get() != nullptr; }
    SceneObject *operator->() const { return Checked(); }
    SceneObject &operator*() const { return *Checked(); }
    SlotId Id() const { return _id; }
    bool operator==(const ObjectRef &other) const { return _id == other._id; }

private:
    SceneObject *Checked() const {
        SceneObject *object = Get();
        if (!object)
            ReportDeadReference("scene object");
        return object;
    }
    SlotId _id;
};

// A reference to a component of class T (or derived).
template <typename T> class Ref {
public:
    Ref() = default;
    Ref(const T *component);
    explicit Ref(SlotId id) : _id(id) {}

    T *Get() const { return static_cast<T *>(ResolveComponent(_id)); }
    explicit operator bool() const { return Get() != nullptr; }
    T *operator->() const { return Checked(); }
    T &operator*() const { return *Checked(); }
    SlotId Id() const { return _id; }
    bool operator==(const Ref &other) const { return _id == other._id; }

private:
    T *Checked() const {
        T *component = Get();
        if (!component)
            ReportDeadReference("component");
        return component;
    }
    SlotId _id;
};

// A template is a scene-object tree kept out of the scene; a reference to one is a reference to its root.
struct TemplateRef {
    ObjectRef root;
    explicit operator bool() const { return static_cast<bool>(root); }
};

} // namespace platform
