#pragma once
// Scene objects: name, tag, own and hierarchy active flags, a transform, ordered components and ordered children.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Engine;
class Scene;

// A component asked for the engine of a scene made on its own: our bug, and fatal.
[[noreturn]] void ReportNoContext();

// What the source of a posed part's pose answers for it (Transform::SetPoseSource).
enum class PoseAnswer : std::uint8_t {
    Posed,    // the local values handed in now hold the pose the part is drawn with
    AsStored, // the part is posed, but stands as its stored local values say
    NotPosed, // nothing poses it (any more)
};

class Transform {
public:
    Vec3 LocalPosition() const { return _localPosition; }
    Quat LocalRotation() const { return _localRotation; }
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalPosition(Vec3 position);
    void SetLocalRotation(Quat rotation);
    void SetLocalScale(Vec3 scale);
    // For a rotation that already is glm::normalize's result (one remembered from normalising it once): stored as it
    // is, where SetLocalRotation would normalise it again and might move its last bits.
    void SetNormalizedLocalRotation(Quat rotation);

    Vec3 Position() const;
    Quat Rotation() const;
    // The product of the scales down the hierarchy (exact for unrotated or uniformly scaled parents).
    Vec3 LossyScale() const;
    // Setting world values keeps the parent: the local values are solved for.
    void SetPosition(Vec3 position);
    void SetRotation(Quat rotation);
    void SetPositionAndRotation(Vec3 position, Quat rotation);

    Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }
    Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }
    Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }
    Mat4 WorldMatrix() const;
    Vec3 PointToWorld(Vec3 local) const;

    // Raised on every change of this transform; the physics bridge compares it to teleport bodies.
    std::uint64_t ChangeStamp() const;

    SceneObject &Object() const { return *_object; }
    SceneObject *Parent() const;

    // A part posed where it is drawn rather than written (a crowd member's animated parts, AnimationController):
    // its local values stay as stored (its rest), while its world values, and those of everything below it, are
    // worked out from the pose its source gives, so that drawing it, or reading where it is, sees it as animated.
    // Its change stamp does not move with the pose: what follows stamps (the physics' colliders) must not be posed.
    // The source fills in the posed channels over the stored ones; one source serves every engine.
    using PoseSource = PoseAnswer (*)(const SceneObject &part, Vec3 &position, Quat &rotation, Vec3 &scale);
    static void SetPoseSource(PoseSource source) { _poseSource = source; }
    // Posed by the source on the object `levelsUp` above this one (1 to 255), or no longer posed (0).
    void SetPosedFrom(int levelsUp);
    int PosedFrom() const;
    // The pose of what lies below this object changed without a write: their world values are worked out again
    // when next read.
    void DescendantsMoved();

private:
    friend class SceneObject;
    friend class Scene;
    void Touch();
    // Objects without a parent are most of a crowd: their world values are their local ones, answered inline.
    bool IsRoot() const;
    // A parented transform keeps its world values until it, an ancestor or its parent changes: the frame asks for
    // them far more often than they change. A stale transform's descendants are all stale too, so marking stops at
    // the first child that already is, and does not look at the children at all while none has been read since.
    void MarkWorldStale();
    void MarkChildrenStale();
    void RefreshWorld() const;
    void SetParentedPosition(Vec3 position);
    void SetParentedRotation(Quat rotation);
    // The world stamp of a stale transform: a real one is a count of changes, which never gets there.
    static constexpr std::uint64_t kStale = ~std::uint64_t{0};
    // Every change of any transform counts once: stamps are ordered by when their changes happened.
    static inline std::uint64_t _changeCounter = 0;
    bool WorldStale() const { return _worldStamp == kStale; }
    static inline PoseSource _poseSource = nullptr;

    // A crowd holds one of these per object: the world values' staleness is told by their stamp, and whether a
    // child read them since they were marked is kept with the object's own flags.
    // What a write touches comes first, so that it spans as few cache lines as it can.
    SceneObject *_object = nullptr;
    std::uint64_t _stamp = 0;
    mutable std::uint64_t _worldStamp = kStale;
    Vec3 _localPosition{0.0f};
    Quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 _localScale{1.0f};
    mutable Vec3 _worldPosition{0.0f};
    mutable Quat _worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable Vec3 _worldScale{1.0f};
};

class SceneObject {
public:
    SceneObject(const SceneObject &) = delete;
    SceneObject &operator=(const SceneObject &) = delete;

    SlotId Id() const { return _id; }
    const std::string &Name() const { return Text(_name); }
    void SetName(std::string_view name) { _name = Intern(name); }
    const std::string &Tag() const { return Text(_tag); }
    void SetTag(std::string_view tag) { _tag = Intern(tag); }
    bool CompareTag(std::string_view tag) const { return Text(_tag) == tag; }

    bool OwnActive() const { return _ownActive; }
    bool ActiveInHierarchy() const { return _activeInHierarchy && !_prototype; }
    void SetOwnActive(bool active);

    bool KeepAcrossLoads() const { return _keepAcrossLoads; }
    void SetKeepAcrossLoads(bool keep) { _keepAcrossLoads = keep; }
    // Part of a template: kept out of the scene, never called, never found.
    bool IsPrototype() const { return _prototype; }
    bool RemovalPending() const { return _removalPending; }

    Transform &GetTransform() { return _transform; }
    const Transform &GetTransform() const { return _transform; }

    SceneObject *Parent() const;
    // Re-parents; keepWorld keeps the world pose, otherwise the local values stay.
    void SetParent(SceneObject *parent, bool keepWorld = true);
    std::size_t ChildCount() const { return _children.size(); }
    SceneObject *Child(std::size_t index) const;
    // A descendant by a path of child names ("hud/UpgradePanel/Slot2"), or null.
    SceneObject *FindChild(std::string_view path) const;

    const std::vector<Component *> &Components() const { return _components; }
    // Changes whenever a component is added to or taken off this object: what was read from the list holds while it
    // stays the same (the physics bridge keeps which components listen to contacts by it).
    std::uint32_t ComponentsVersion() const { return _componentsVersion; }
    template <typename T> T *Get() const {
        for (Component *c : _components)
            if (c->Reflected().IsA(ClassOf<T>()))
                return static_cast<T *>(c);
        return nullptr;
    }
    template <typename T> T *GetInChildren() const;
    Component *Get(const ClassInfo &info) const;
    // Adds a component of the class; it gets its creation set-up now if the object is in the scene and active.
    template <typename T> T *Add() { return static_cast<T *>(Add(ClassOf<T>())); }
    Component *Add(const ClassInfo &info);

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    SceneObject() = default;
    void RefreshActive(bool parentActive);

    // Names and tags come from content, a few hundred texts repeated across a crowd: each is kept once, for the
    // program's life, and an object holds its index (0 is the empty text).
    static std::uint32_t Intern(std::string_view text);
    static const std::string &Text(std::uint32_t index);

    // What a crowd's every frame reads and writes (the id a held pointer is checked by, the flags, the engine, the
    // transform) comes first and together: an object is written in two or three cache lines rather than four.
    SlotId _id;
    SlotId _parent;
    bool _ownActive = true;
    bool _activeInHierarchy = true;
    bool _keepAcrossLoads = false;
    bool _prototype = false;
    bool _removalPending = false;
    // Set once the object joined the live scene (a loaded level waits until its references are resolved).
    bool _awake = false;
    // A child read the transform's world values since it was last marked stale (Transform::MarkWorldStale).
    mutable bool _childReadSinceMarked = false;
    // How far above this object the source of its pose is, or 0 (Transform::SetPosedFrom). Found stale (the slot's
    // last object was posed, or its source is gone), it is cleared on the next read of the world values.
    mutable std::uint8_t _posedFrom = 0;
    // The scene's engine, copied when the scene hands out the object: a component reaches it in two loads.
    Engine *_context = nullptr;
    Transform _transform;
    Scene *_scene = nullptr;
    std::uint32_t _name = 0;
    std::uint32_t _tag = 0;
    std::uint32_t _componentsVersion = 0;
    // Its place in the scene's list of roots, or -1.
    int _rootSlot = -1;
    std::vector<SlotId> _children;
    std::vector<Component *> _components;
};

template <typename T> T *Component::Sibling() const {
    return _object->Get<T>();
}

inline Engine &Component::Context() const {
    Engine *context = _object->_context;
    if (!context) [[unlikely]]
        ReportNoContext();
    return *context;
}
inline bool Component::HasContext() const {
    return _object && _object->_context;
}

inline bool Transform::IsRoot() const {
    return _object->_parent.index == 0;
}
inline Vec3 Transform::Position() const {
    if (IsRoot())
        return _localPosition;
    if (WorldStale())
        RefreshWorld();
    return _worldPosition;
}
inline Quat Transform::Rotation() const {
    if (IsRoot())
        return _localRotation;
    if (WorldStale())
        RefreshWorld();
    return _worldRotation;
}
inline Vec3 Transform::LossyScale() const {
    if (IsRoot())
        return _localScale;
    if (WorldStale())
        RefreshWorld();
    return _worldScale;
}
inline std::uint64_t Transform::ChangeStamp() const {
    if (IsRoot())
        return _stamp;
    if (WorldStale())
        RefreshWorld();
    return _worldStamp;
}
// The setters are written here so that the value reaches the transform without a call (crowds set their members'
// transforms every frame).
inline void Transform::MarkWorldStale() {
    _worldStamp = kStale;
    if (_object->_childReadSinceMarked)
        MarkChildrenStale();
}
inline void Transform::Touch() {
    _stamp = ++_changeCounter;
    MarkWorldStale();
}
inline void Transform::SetLocalPosition(Vec3 position) {
    _localPosition = position;
    Touch();
}
inline void Transform::SetLocalRotation(Quat rotation) {
    _localRotation = glm::normalize(rotation);
    Touch();
}
inline void Transform::SetNormalizedLocalRotation(Quat rotation) {
    _localRotation = rotation;
    Touch();
}
inline void Transform::SetLocalScale(Vec3 scale) {
    _localScale = scale;
    Touch();
}
inline void Transform::DescendantsMoved() {
    if (_object->_childReadSinceMarked)
        MarkChildrenStale();
}
inline void Transform::SetPosition(Vec3 position) {
    if (IsRoot())
        SetLocalPosition(position);
    else
        SetParentedPosition(position);
}
inline void Transform::SetRotation(Quat rotation) {
    if (IsRoot())
        SetLocalRotation(rotation);
    else
        SetParentedRotation(rotation);
}

template <typename T> T *SceneObject::GetInChildren() const {
    if (T *own = Get<T>())
        return own;
    for (std::size_t i = 0; i < ChildCount(); ++i)
        if (T *found = Child(i)->GetInChildren<T>())
            return found;
    return nullptr;
}

} // namespace platform
