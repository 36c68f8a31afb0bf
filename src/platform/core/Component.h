#pragma once
// Components live on scene objects. Platform components (bodies, colliders, renderers, widgets) and game behaviours
// share this base so the loader, the copier and the searches treat them alike.

#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"

namespace platform {

class Engine;
class SceneObject;
class Transform;
class Collider;
class Routine;

class Component {
public:
    static void RegisterClassInfo();
    using ReflectedBase = void;
    static void DeclareClass(ClassBuilder<Component> &) {}

    Component() = default;
    virtual ~Component() = default;
    Component(const Component &) = delete;
    Component &operator=(const Component &) = delete;

    virtual const ClassInfo &Reflected() const { return ClassOf<Component>(); }

    SceneObject &Object() const { return *_object; }
    Transform &GetTransform() const;
    SlotId Id() const { return _id; }

    // The engine that runs this component's scene: its scene, time, store, random source, audio and content. Every
    // object of an engine's scene has it, templates' prototypes too; a scene made on its own has none.
    Engine &Context() const;
    bool HasContext() const;

    // Own enabled flag; the component acts when it is enabled and its object is active in the hierarchy.
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActive() const { return _acting; }
    // True once its removal was requested (it is still found until the frame ends).
    bool RemovalPending() const { return _removalPending; }

    // The first component of class T (or derived) on the same object.
    template <typename T> T *Sibling() const;

protected:
    // Engine-layer hooks: the component started or stopped acting (enabled, active in hierarchy, in the scene).
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}

private:
    friend class Scene;
    friend class SceneObject;
    SceneObject *_object = nullptr;
    SlotId _id;
    bool _enabled = true;
    bool _acting = false;
    bool _removalPending = false;
    int _registryIndex = -1;
};

template <typename T> Ref<T>::Ref(const T *component) : _id(component ? component->Id() : SlotId{}) {}

} // namespace platform
