#pragma once
// The scene: every scene object and component, in slot tables checked by generation; per-class registries for the
// searches; deferred removal; spawning by deep copy of a template or of a live object.

#include "platform/core/Behaviour.h"
#include "platform/core/SceneObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

class Engine;

class Scene {
public:
    // A scene made on its own (a content check in a test): its components have no context.
    Scene();
    // The engine's own scene: every object in it, prototypes included, reaches the engine as its context.
    explicit Scene(Engine &owner);
    ~Scene();
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    // The scene that references resolve against (one at a time).
    static Scene *Current();
    // The engine that owns this scene, or null for a scene made on its own.
    Engine *Owner() const { return _owner; }

    // Makes an empty object in the scene (or a prototype, for templates) at the world origin.
    SceneObject &CreateObject(std::string_view name, SceneObject *parent = nullptr, bool prototype = false);

    // Deep-copies a tree (template or live object) at a world position and rotation, without a parent. Level-data
    // fields are copied, run-time state is fresh, references inside the tree point into the copy. Creation set-ups
    // and enable steps of the copy run inside this call.
    SceneObject &Spawn(const SceneObject &source, Vec3 position, Quat rotation);
    SceneObject &Spawn(const SceneObject &source, Vec3 position, Quat rotation, SceneObject *parent);
    // Copies a tree without waking it: as a prototype (a template placing another) or as part of a level being built.
    SceneObject &CopyUnawake(const SceneObject &source, SceneObject *parent, bool prototype);
    // Takes one object out at once (the loader undoing a level that failed; it was never awake).
    void DestroyNow(SceneObject &object) {
        DestroyObject(object);
        CompactBehaviours();
        CompactRoots();
    }

    // Room for `share` more than the busiest moment so far (0.5: half as much again): the components' pools, the
    // spare lists that objects' components and children take, the component slots, the per-class registries and
    // step lists, the removal lists and the routines' frames grow now rather than when play first passes that
    // moment. For the end of a warm-up, a crowd at its size (Engine::ReserveAhead). It makes no object slots, which
    // already come a quarter of the table ahead; room made and never used is never touched.
    void ReserveAhead(float share);

    // Removal takes effect at the end of the frame; after a delay, once that much game time has passed.
    void Remove(SceneObject &object);
    void Remove(Component &component);
    void RemoveAfter(SceneObject &object, float seconds);
    // Takes every pending removal into effect now (the frame's end), and those whose time has come.
    void ApplyRemovals();
    // Game time, for delayed removals; the engine sets it each frame.
    void SetClock(double gameTime) { _now = gameTime; }
    // Removes everything now; for a level change, objects kept across loads and the templates stay.
    void Clear(bool levelChange);

    // Searches over active instances, including derived classes. No allocation once the output vector is warm.
    template <typename T> T *FindSingle() const { return static_cast<T *>(FindSingle(ClassOf<T>())); }
    template <typename T> void FindAll(std::vector<T *> &out) const {
        out.clear();
        ForEachActive(ClassOf<T>(), [&](Component &c) { out.push_back(static_cast<T *>(&c)); });
    }
    template <typename T, typename F> void ForEach(F &&visit) const {
        ForEachActive(ClassOf<T>(), [&](Component &c) { visit(static_cast<T &>(c)); });
    }
    Component *FindSingle(const ClassInfo &info) const;
    template <typename F> void ForEachActive(const ClassInfo &info, F &&visit) const {
        for (const ClassInfo *member : info.Family()) {
            if (static_cast<std::size_t>(member->Id()) >= _registries.size())
                continue; // nothing of this class was ever added to this scene
            const auto &list = _registries[member->Id()];
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i]->IsActive())
                    visit(*list[i]);
        }
    }
    std::size_t CountActive(const ClassInfo &info) const;

    // Root objects in the scene (not prototypes), in creation order.
    void Roots(std::vector<SceneObject *> &out) const;
    SceneObject *FindByName(std::string_view name) const;
    std::size_t ObjectCount() const { return _liveObjects; }

    SceneObject *Resolve(SlotId id) const;
    Component *ResolveComponent(SlotId id) const;

    // Behaviours in creation order (removed ones read null until their places are closed, at the end of a frame
    // where they have become a quarter of the list).
    const std::vector<Behaviour *> &Behaviours() const { return _behaviours; }
    // The frame's steps: the engine walks, for each, the behaviours whose class overrides it, in creation order
    // (removed ones read null, as above). Calling the others would do nothing.
    enum class Step { PhysicsStep, Frame, LateFrame };
    const std::vector<Behaviour *> &Behaviours(Step step) const { return _stepBehaviours[static_cast<int>(step)]; }
    // Behaviours whose frame or late-frame step, once one of them has taken it in a frame, leaves the others nothing
    // to do in it (a crowd whose first member steps every member in one pass). The one that takes it sets
    // `steppedFrame` to the frame's count (Time::frameCount); the walk then passes the others by for the rest of that
    // frame without calling them or visiting their memory, and every rule of the walk holds as if it had called them.
    struct StepGroup {
        std::int64_t steppedFrame = -1;
    };
    // Puts a behaviour whose class listens to `step` (Frame or LateFrame) in a group, or out of it with null. The
    // group must outlive the behaviour's membership.
    void SetStepGroup(Behaviour &behaviour, Step step, const StepGroup *group);
    // Each step's groups, one entry per entry of Behaviours(step), null for a behaviour in none.
    const std::vector<const StepGroup *> &StepGroups(Step step) const { return _stepGroups[static_cast<int>(step)]; }
    // Behaviours that started acting without having had their first-frame set-up, oldest first; the engine takes
    // them (and the list is left empty).
    void TakeAwaitingFirstFrame(std::vector<SlotId> &out) {
        out.swap(_awaitingFirstFrame);
        _awaitingFirstFrame.clear();
    }
    bool AnyAwaitingFirstFrame() const { return !_awaitingFirstFrame.empty(); }

    // Brings a tree into the live scene: creation set-ups of every behaviour now active, then their enable steps.
    void Wake(const std::vector<SceneObject *> &roots);
    // After an active flag, parent or enabled flag changed: runs due creation set-ups and enable/disable steps.
    void Activate(SceneObject &object);
    void Reparent(SceneObject &object, SceneObject *parent);
    // Called when a component's acting state may have changed.
    void RefreshActing(Component &component);

    // Hook for the engine: behaviours and routines owned by a removed behaviour end with it.
    struct Listener {
        virtual ~Listener() = default;
        virtual void OnComponentRemoved(Component &component) = 0;
    };
    void SetListener(Listener *listener) { _listener = listener; }

private:
    friend class SceneObject;
    struct ObjectSlot {
        std::uint32_t generation = 1;
        // In one of the chunks below, made there the first time the slot is taken (the slots a table grows ahead of
        // need cost no memory until then); it stays in its slot for the next object.
        SceneObject *object = nullptr;
        bool used = false;
        bool made = false;
    };
    struct ComponentSlot {
        std::uint32_t generation = 1;
        Component *component = nullptr;
    };
    struct DelayedRemoval {
        SlotId object;
        double at;
    };

    SceneObject &AllocateObject();
    void AddObjectSlots();
    Component *AddComponent(SceneObject &object, const ClassInfo &info);
    void RegisterComponent(Component &component);
    SceneObject &CopyTree(const SceneObject &source, SceneObject *parent, bool prototype,
                          std::vector<std::pair<SlotId, SlotId>> &objectMap,
                          std::vector<std::pair<SlotId, SlotId>> &componentMap);
    void RemapReferences(SceneObject &root, const std::vector<std::pair<SlotId, SlotId>> &objectMap,
                         const std::vector<std::pair<SlotId, SlotId>> &componentMap);
    void CollectTree(SceneObject &root, std::vector<Component *> &out);
    void RunActivation(std::vector<Component *> &components);
    bool ShouldAct(const Component &component) const;
    void MarkRemoval(SceneObject &object);
    void DestroyObject(SceneObject &object);
    void DestroyComponent(Component &component);
    void SetActingState(Component &component, bool acting);
    void CompactBehaviours();
    void AddRoot(SceneObject &object);
    // Leaves a gap in the list of roots, closed by CompactRoots: a removal costs no search through every root.
    void DropRoot(SceneObject &object);
    void CompactRoots();
    void Detach(SceneObject &object);

    std::vector<std::unique_ptr<std::byte[]>> _objectChunks;
    std::vector<ObjectSlot> _objects;
    std::vector<std::uint32_t> _freeObjects;
    std::vector<ComponentSlot> _components;
    std::vector<std::uint32_t> _freeComponents;
    std::vector<std::vector<Component *>> _registries;
    std::vector<Behaviour *> _behaviours;
    std::vector<Behaviour *> _stepBehaviours[3];
    std::vector<const StepGroup *> _stepGroups[3];
    // Removed behaviours and roots whose places in the lists are not closed yet.
    std::size_t _behaviourGaps = 0;
    std::vector<SlotId> _pendingObjects;
    std::vector<SlotId> _pendingComponents;
    double _now = 0.0;
    std::vector<SlotId> _awaitingFirstFrame;
    std::vector<DelayedRemoval> _delayed;
    std::vector<SlotId> _roots;
    std::vector<SlotId> _clearing;
    std::size_t _rootGaps = 0;
    std::size_t _liveObjects = 0;
    Engine *_owner = nullptr;
    Listener *_listener = nullptr;
    // Reused by Spawn so that copying needs no fresh allocation once warm.
    std::vector<std::pair<SlotId, SlotId>> _objectMap;
    std::vector<std::pair<SlotId, SlotId>> _componentMap;
    // One scratch list per nesting level: a creation set-up may spawn, which wakes again.
    std::vector<std::vector<Component *>> _wakeLists;
    int _wakeDepth = 0;
    std::vector<SceneObject *> _spawnRoots;
};

// Inline: every parent, child and reference lookup comes through here. Slot 0 is never used, so it needs no test of
// its own.
inline SceneObject *Scene::Resolve(SlotId id) const {
    if (id.index >= _objects.size())
        return nullptr;
    const ObjectSlot &slot = _objects[id.index];
    return slot.used && slot.generation == id.generation ? slot.object : nullptr;
}

// Slot 0 holds no component, and a free slot holds none, so the generation alone decides.
inline Component *Scene::ResolveComponent(SlotId id) const {
    if (id.index >= _components.size())
        return nullptr;
    const ComponentSlot &slot = _components[id.index];
    return slot.generation == id.generation ? slot.component : nullptr;
}

} // namespace platform
