/*
 * Computes cached world transforms from parents on demand, and carries name, child, activity and
 * parenting changes from objects to their scene. A read of a stale transform climbs through its
 * parents until it meets fresh values, while a write sends staleness down through the children
 * that were read. Objects hold slot ids for parents and children, so each lookup goes through the
 * scene and may give null. Activity flags are settled down the tree before the scene is told to
 * run the resulting steps.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/Assert.h"
#include "platform/core/Scene.h"

#include <cmath>
#include <deque>
#include <unordered_map>

namespace platform {
namespace {

// A flattened axis gives 0 instead of infinity, so solving for a local position stays finite:
// scale 4 gives 0.25, scale 0 gives 0.
float SafeInverse(float v) {
    return std::fabs(v) > 1e-12f ? 1.0f / v : 0.0f;
}

} // namespace

// Transform ---------------------------------------------------------------------------------------------------------

SceneObject *Transform::Parent() const {
    return _object->Parent();
}

// The same operations in the same order as reading each world value up the hierarchy, so a cached value is the one
// a fresh walk gives. An unresolvable parent still counts as none.
void Transform::RefreshWorld() const {
    const SceneObject *parent = Parent();
    if (!parent) {
        _worldPosition = _localPosition;
        _worldRotation = _localRotation;
        _worldScale = _localScale;
        _worldStamp = _stamp;
    } else {
        const Transform &p = parent->GetTransform();
        // Must be set whenever a child caches values from its parent: without it the parent's next
        // change would not look at its children, and this cache would stay outdated.
        parent->_childReadSinceMarked = true;
        Vec3 position = _localPosition;
        Quat rotation = _localRotation;
        Vec3 scale = _localScale;
        // The source works on copies, so the stored local values survive. With no source, or the
        // answer NotPosed, the mark is cleared and later refreshes skip the question.
        if (_object->_posedFrom != 0 &&
            (!_poseSource || _poseSource(*_object, position, rotation, scale) == PoseAnswer::NotPosed))
            _object->_posedFrom = 0;
        _worldPosition = p.PointToWorld(position);
        _worldRotation = p.Rotation() * rotation;
        _worldScale = p.LossyScale() * scale;
        // One counter numbers the changes of all transforms, so the larger stamp is the later
        // change: own 7 under a parent at 12 gives 12.
        _worldStamp = std::max(_stamp, p.ChangeStamp());
    }
}

void Transform::SetPosedFrom(int levelsUp) {
    GAME_ASSERT(levelsUp >= 0 && levelsUp <= 255, "a pose source lies 0 to 255 levels up");
    // Kept in one byte: 256 would wrap to 0, which means not posed.
    _object->_posedFrom = static_cast<std::uint8_t>(levelsUp);
    // Its world values (and its descendants') may be posed otherwise now.
    if (!WorldStale())
        MarkWorldStale();
}

int Transform::PosedFrom() const {
    return _object->_posedFrom;
}

void Transform::MarkChildrenStale() {
    const SceneObject &object = *_object;
    // After this pass the children are stale, so further marks can stop here until one of them is
    // read again.
    object._childReadSinceMarked = false;
    for (SlotId id : object._children) {
        SceneObject *child = object._scene->Resolve(id);
        if (child && !child->_transform.WorldStale())
            child->_transform.MarkWorldStale();
    }
}

// Scale, then rotation, then offset: with scale 2, a quarter turn about Y and position (10,0,0),
// the point (1,0,0) becomes (10,0,-2).
Vec3 Transform::PointToWorld(Vec3 local) const {
    return Position() + Rotation() * (LossyScale() * local);
}

Mat4 Transform::WorldMatrix() const {
    Mat4 m = glm::mat4_cast(Rotation());
    const Vec3 s = LossyScale();
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vec4(Position(), 1.0f);
    return m;
}

// Undoes PointToWorld in reverse order: under an unrotated parent at x 10 with scale 2, world x 16
// is stored as local 3.
void Transform::SetParentedPosition(Vec3 position) {
    const SceneObject *parent = Parent();
    if (!parent) {
        SetLocalPosition(position);
        return;
    }
    const Transform &p = parent->GetTransform();
    const Vec3 s = p.LossyScale();
    const Vec3 unrotated = glm::inverse(p.Rotation()) * (position - p.Position());
    SetLocalPosition(unrotated * Vec3(SafeInverse(s.x), SafeInverse(s.y), SafeInverse(s.z)));
}

void Transform::SetParentedRotation(Quat rotation) {
    const SceneObject *parent = Parent();
    if (!parent) {
        SetLocalRotation(rotation);
        return;
    }
    SetLocalRotation(glm::inverse(parent->GetTransform().Rotation()) * rotation);
}

// Each half is solved from the parent alone, so their order does not affect the pose; the change
// counter rises twice.
void Transform::SetPositionAndRotation(Vec3 position, Quat rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

// SceneObject -------------------------------------------------------------------------------------------------------

namespace {

struct Texts {
    // A deque keeps every text where it was put, so the views keyed on them and the references handed out hold.
    std::deque<std::string> texts{std::string()};
    // Pairs the empty text with index 0, matching the deque's first entry; the first interned text
    // therefore gets 1.
    std::unordered_map<std::string_view, std::uint32_t> indices{{std::string_view(), 0u}};
};

// Never destroyed: objects that go during the program's exit still read their names.
Texts &AllTexts() {
    static Texts *const texts = new Texts;
    return *texts;
}

} // namespace

std::uint32_t SceneObject::Intern(std::string_view text) {
    if (text.empty())
        return 0;
    Texts &all = AllTexts();
    if (const auto found = all.indices.find(text); found != all.indices.end())
        return found->second;
    const auto index = static_cast<std::uint32_t>(all.texts.size());
    all.texts.emplace_back(text);
    // The key must view the stored copy, since the caller's text may not outlive this call.
    all.indices.emplace(all.texts.back(), index);
    return index;
}

const std::string &SceneObject::Text(std::uint32_t index) {
    return AllTexts().texts[index];
}

SceneObject *SceneObject::Parent() const {
    return _parent.index ? _scene->Resolve(_parent) : nullptr;
}

SceneObject *SceneObject::Child(std::size_t index) const {
    GAME_ASSERT(index < _children.size(), "child index out of range");
    return _scene->Resolve(_children[index]);
}

// An empty path gives this object itself. Among children of equal name the first is taken, without
// going back: if it lacks the next name, the result is null even when a later namesake has it.
SceneObject *SceneObject::FindChild(std::string_view path) const {
    const SceneObject *current = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const SceneObject *next = nullptr;
        for (SlotId id : current->_children) {
            const SceneObject *child = _scene->Resolve(id);
            if (child && child->Name() == name) {
                next = child;
                break;
            }
        }
        if (!next)
            return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject *>(current);
}

Component *SceneObject::Get(const ClassInfo &info) const {
    for (Component *c : _components)
        if (c->Reflected().IsA(info))
            return c;
    return nullptr;
}

Component *SceneObject::Add(const ClassInfo &info) {
    return _scene->AddComponent(*this, info);
}

void SceneObject::SetOwnActive(bool active) {
    if (_ownActive == active)
        return;
    _ownActive = active;
    const SceneObject *parent = Parent();
    // A root counts as having an active parent. The flags must be right throughout the tree before
    // Activate acts on them.
    RefreshActive(parent ? parent->_activeInHierarchy : true);
    _scene->Activate(*this);
}

void SceneObject::RefreshActive(bool parentActive) {
    _activeInHierarchy = parentActive && _ownActive;
    for (SlotId id : _children)
        if (SceneObject *child = _scene->Resolve(id))
            child->RefreshActive(_activeInHierarchy);
}

void SceneObject::SetParent(SceneObject *parent, bool keepWorld) {
    // Read before the move, because afterwards the world values would be worked out from the new
    // parent. Scale is not kept: local scale 1 under a parent of scale 2 becomes 2 in the world.
    const Vec3 position = _transform.Position();
    const Quat rotation = _transform.Rotation();
    _scene->Reparent(*this, parent);
    // Without keepWorld the local values are unchanged, yet the world values cached under the old
    // parent still have to be dropped.
    if (keepWorld)
        _transform.SetPositionAndRotation(position, rotation);
    else
        _transform.Touch();
    RefreshActive(parent ? parent->_activeInHierarchy : true);
    _scene->Activate(*this);
}

// Component ---------------------------------------------------------------------------------------------------------

Transform &Component::GetTransform() const {
    return _object->GetTransform();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled)
        return;
    _enabled = enabled;
    _object->_scene->RefreshActing(*this);
}

} // namespace platform
