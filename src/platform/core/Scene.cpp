/*
 * Keeps a scene's objects and components in slot tables and carries them from creation through
 * waking to removal. An id pairs a slot index with a generation that rises when the slot is freed,
 * so old ids do not reach the next occupant. Spawn copies a tree asleep, places it, redirects its
 * inner references and then wakes it through RunActivation. Remove only marks and queues;
 * ApplyRemovals destroys later. Objects and components store their own positions in the scene's
 * lists, so code that moves an entry must update that index too.
 */
#include "platform/core/Scene.h"

#include "platform/core/Assert.h"
#include "platform/core/SpareBuffers.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace platform {
namespace {

// The scene constructed last. Ids carry no scene, so the free resolve functions look them up here,
// whichever scene they came from.
Scene *currentScene = nullptr;
constexpr std::size_t kFewestNewSlots = 64;

SlotId Mapped(const std::vector<std::pair<SlotId, SlotId>> &map, SlotId id) {
    for (const auto &[from, to] : map)
        if (from == id)
            return to;
    // An id outside the copied tree is returned unchanged, so a reference to something outside
    // still points to it after a copy.
    return id;
}

} // namespace

SceneObject *ResolveObject(SlotId id) {
    return currentScene ? currentScene->Resolve(id) : nullptr;
}
Component *ResolveComponent(SlotId id) {
    return currentScene ? currentScene->ResolveComponent(id) : nullptr;
}

void ReportDeadReference(const char *what) {
    Log::Error("scene", std::string("a reference to a removed ") + what + " was used");
    std::abort();
}

void ReportNoContext() {
    Log::Error("scene", "a component of a scene made without an engine asked for its context (check HasContext)");
    std::abort();
}

ObjectRef::ObjectRef(const SceneObject *object) : _id(object ? object->Id() : SlotId{}) {}

Scene::Scene() {
    ClassRegistry::Instance().Finish();
    // Slot 0 stays unused in both tables: new slots are numbered from the table's size, and that
    // starts at 1.
    _objects.resize(1);
    _components.resize(1);
    _wakeLists.resize(4);
    currentScene = this;
}

Scene::Scene(Engine &owner) : Scene() {
    // The delegated constructor has already run in full, so the scene is current before its owner
    // is set.
    _owner = &owner;
}

Scene::~Scene() {
    // Templates go too, unlike on a level change.
    Clear(false);
    // Objects were built by placement new in raw byte chunks, so freeing the chunks would not run
    // their destructors.
    for (ObjectSlot &slot : _objects)
        if (slot.made)
            slot.object->~SceneObject();
    // A scene made after this one has already taken the pointer and must keep it.
    if (currentScene == this)
        currentScene = nullptr;
}

Scene *Scene::Current() {
    return currentScene;
}

// Objects -----------------------------------------------------------------------------------------------------------

SceneObject &Scene::AllocateObject() {
    if (_freeObjects.empty())
        AddObjectSlots();
    const std::uint32_t index = _freeObjects.back();
    _freeObjects.pop_back();
    ObjectSlot &slot = _objects[index];
    slot.used = true;
    // An object is constructed once per slot. Later occupants reuse the one DestroyObject reset,
    // so every field that must start fresh has to be reset there.
    if (!slot.made) {
        new (slot.object) SceneObject();
        slot.made = true;
    }
    SceneObject &object = *slot.object;
    object._scene = this;
    object._context = _owner;
    // The slot's current generation goes into the id; DestroyObject raises it, so ids of earlier
    // occupants differ from this one.
    object._id = {index, slot.generation};
    object._transform._object = &object;
    ++_liveObjects;
    return object;
}

// Slots come a quarter of the table at a time, so that a scene growing a little past its busiest moment so far
// finds them made. They are taken lowest first, as they would be made one at a time.
void Scene::AddObjectSlots() {
    const std::size_t first = _objects.size();
    // With a table of 1 this adds 64 slots, numbered 1 to 64. At 321 entries a quarter is 80, more
    // than the minimum, and the table grows to 401.
    const std::size_t count = std::max(kFewestNewSlots, first / 4);
    // Uninitialised: an object is made in its slot when the slot is first taken, and the pages of slots never taken
    // are never touched.
    _objectChunks.emplace_back(new std::byte[count * sizeof(SceneObject)]);
    // Growing the table moves only the slot records. The objects stay in their chunks, so
    // references to them held by CopyTree and others survive.
    _objects.resize(first + count);
    // Room for every slot to be free at once: a removal never grows the list.
    _freeObjects.reserve(_objects.size());
    for (std::size_t i = 0; i < count; ++i)
        _objects[first + i].object = reinterpret_cast<SceneObject *>(&_objectChunks.back()[i * sizeof(SceneObject)]);
    // Pushed highest first because AllocateObject takes from the back: after the first growth 64
    // goes in first and 1 comes out first.
    for (std::size_t i = count; i-- > 0;)
        _freeObjects.push_back(static_cast<std::uint32_t>(first + i));
}

SceneObject &Scene::CreateObject(std::string_view name, SceneObject *parent, bool prototype) {
    SceneObject &object = AllocateObject();
    object._name = SceneObject::Intern(name);
    // Anything made under a template is part of the template, whatever the caller passed.
    object._prototype = prototype || (parent && parent->_prototype);
    // Nothing acts on the object until Wake marks it, so components and fields can be filled in
    // first.
    object._awake = false;
    Reparent(object, parent);
    object.RefreshActive(parent ? parent->_activeInHierarchy : true);
    object._transform.Touch();
    return object;
}

void Scene::Reparent(SceneObject &object, SceneObject *parent) {
    GAME_ASSERT(parent != &object, "an object cannot be its own parent");
    // An object is in one place at a time: a parent's children or the roots. A new object is in
    // neither, and Detach then changes nothing in the lists.
    Detach(object);
    if (parent) {
        object._parent = parent->_id;
        SpareBuffers<SlotId>::Reserve(parent->_children, parent->_children.size() + 1);
        parent->_children.push_back(object._id);
    } else if (!object._prototype) {
        // An unparented template joins no list, so searches over the roots do not meet it; Clear
        // finds it through the slot table.
        AddRoot(object);
    }
    object._transform.MarkWorldStale();
}

// Out of its parent's children, or out of the roots.
void Scene::Detach(SceneObject &object) {
    if (SceneObject *old = object.Parent()) {
        auto &siblings = old->_children;
        // Erasing rather than swapping keeps the siblings in order. The id must be in the list, as
        // Reparent put it there.
        siblings.erase(std::find(siblings.begin(), siblings.end(), object._id));
    } else {
        DropRoot(object);
    }
    object._parent = {};
}

void Scene::AddRoot(SceneObject &object) {
    object._rootSlot = static_cast<int>(_roots.size());
    _roots.push_back(object._id);
}

// Leaves a gap instead of closing up, so the root slots stored in other objects stay right. A slot
// of -1 means the object is not a root, and a second call does nothing.
void Scene::DropRoot(SceneObject &object) {
    if (object._rootSlot < 0)
        return;
    _roots[static_cast<std::size_t>(object._rootSlot)] = SlotId{};
    object._rootSlot = -1;
    ++_rootGaps;
}

// Closes the gaps, keeping the order.
void Scene::CompactRoots() {
    if (_rootGaps == 0)
        return;
    // Compacts in place, since kept never passes the entry being read. From A, gap, C the list
    // becomes A, C, and C's root slot goes from 2 to 1.
    std::size_t kept = 0;
    for (SlotId id : _roots)
        if (SceneObject *object = Resolve(id)) {
            object->_rootSlot = static_cast<int>(kept);
            _roots[kept++] = id;
        }
    _roots.resize(kept);
    _rootGaps = 0;
}

void Scene::ReserveAhead(float share) {
    // Written as a negation so that a NaN share is turned away along with zero and negative ones.
    if (!(share > 0.0f))
        return;
    const auto ahead = [share](auto &list) { ReserveShareAhead(list, share); };
    ReserveAheadEverySpareBuffer(share);
    // Routines come in bursts (a meteor starts a flash on every enemy it reaches) that a warm-up meets only a few
    // times; their frames are not touched until used, so room for four times the share costs no memory meanwhile.
    routine_pool::ReserveAhead(4.0f * share);
    for (const auto &info : ClassRegistry::Instance().All())
        info->ReserveAhead(share);
    for (auto &registry : _registries)
        ahead(registry);
    ahead(_behaviours);
    for (auto &list : _stepBehaviours)
        ahead(list);
    // The groups run parallel to the step lists, so they get the same capacity and the two grow
    // without allocating up to the same size.
    for (int step = 0; step < 3; ++step)
        _stepGroups[step].reserve(_stepBehaviours[step].capacity());
    ahead(_roots);
    ahead(_delayed);
    ahead(_pendingObjects);
    ahead(_pendingComponents);
    ahead(_awaitingFirstFrame);
    ahead(_components);
    _freeComponents.reserve(_components.capacity());
}

// Components --------------------------------------------------------------------------------------------------------

Component *Scene::AddComponent(SceneObject &object, const ClassInfo &info) {
    Component *component = info.Create();
    std::uint32_t index;
    // A reused slot keeps the generation DestroyComponent raised, so the new id differs from the
    // old occupant's.
    if (!_freeComponents.empty()) {
        index = _freeComponents.back();
        _freeComponents.pop_back();
    } else {
        index = static_cast<std::uint32_t>(_components.size());
        _components.emplace_back();
        // Room for every slot to be free at once, grown as the table grows.
        if (_freeComponents.capacity() < _components.size())
            _freeComponents.reserve(_components.capacity());
    }
    ComponentSlot &slot = _components[index];
    slot.component = component;
    component->_id = {index, slot.generation};
    component->_object = &object;
    SpareBuffers<Component *>::Reserve(object._components, object._components.size() + 1);
    object._components.push_back(component);
    ++object._componentsVersion;
    // Template components stay out of the registries and step lists, so no search or step finds
    // them. DestroyComponent tells them by their negative registry index.
    if (!object._prototype)
        RegisterComponent(*component);
    // On an object already awake the new component has its set-up and starts acting before this
    // returns. On a sleeping one, such as a copy in progress, it waits for Wake.
    if (object._awake)
        Activate(object);
    return component;
}

void Scene::RegisterComponent(Component &component) {
    const ClassInfo &info = component.Reflected();
    // The table is empty at first and sized on the first registration, then again if a class id
    // lies beyond its end.
    if (static_cast<std::size_t>(info.Id()) >= _registries.size()) {
        ClassRegistry::Instance().Finish();
        _registries.resize(ClassRegistry::Instance().All().size());
    }
    auto &list = _registries[info.Id()];
    // Remembered so that DestroyComponent can take the component out without searching.
    component._registryIndex = static_cast<int>(list.size());
    list.push_back(&component);
    if (info.IsBehaviour()) {
        auto &behaviour = static_cast<Behaviour &>(component);
        behaviour._behaviourIndex = static_cast<int>(_behaviours.size());
        _behaviours.push_back(&behaviour);
        // The order here must match the Step values, which SetStepGroup casts to the same index.
        const bool listens[3] = {info.listensToPhysicsStep, info.listensToFrame, info.listensToLateFrame};
        for (int step = 0; step < 3; ++step) {
            if (!listens[step])
                continue;
            behaviour._stepIndex[step] = static_cast<int>(_stepBehaviours[step].size());
            _stepBehaviours[step].push_back(&behaviour);
            // Each push to a step list needs one here: a behaviour's step index is used for both.
            _stepGroups[step].push_back(nullptr);
        }
    }
}

void Scene::SetStepGroup(Behaviour &behaviour, Step step, const StepGroup *group) {
    const int index = behaviour._stepIndex[static_cast<int>(step)];
    GAME_ASSERT(step != Step::PhysicsStep, "a physics step runs several times a frame: it takes no group");
    GAME_ASSERT(index >= 0, "a behaviour joins the group of a step its class listens to");
    // Repeats the asserted conditions, so a call that breaks them changes nothing if the assertion
    // lets it through.
    if (step == Step::PhysicsStep || index < 0)
        return;
    _stepGroups[static_cast<int>(step)][static_cast<std::size_t>(index)] = group;
}

// Returns the first active component of the class or its family, or null. Removal swaps registry
// entries, so with several active the one returned need not be the oldest.
Component *Scene::FindSingle(const ClassInfo &info) const {
    for (const ClassInfo *member : info.Family()) {
        // A class id beyond the table has had no component registered yet.
        if (static_cast<std::size_t>(member->Id()) >= _registries.size())
            continue;
        for (Component *c : _registries[member->Id()])
            if (c->IsActive())
                return c;
    }
    return nullptr;
}

std::size_t Scene::CountActive(const ClassInfo &info) const {
    std::size_t count = 0;
    ForEachActive(info, [&](Component &) { ++count; });
    return count;
}

void Scene::Roots(std::vector<SceneObject *> &out) const {
    out.clear();
    for (SlotId id : _roots)
        if (SceneObject *object = Resolve(id))
            out.push_back(object);
}

// Looks at the roots only, not at children, and returns the first match in root order, active or
// not.
SceneObject *Scene::FindByName(std::string_view name) const {
    for (SlotId id : _roots) {
        SceneObject *object = Resolve(id);
        if (object && object->Name() == name)
            return object;
    }
    return nullptr;
}

// Activation --------------------------------------------------------------------------------------------------------

bool Scene::ShouldAct(const Component &component) const {
    const SceneObject &object = *component._object;
    // All four must hold. Comparing the result with the component's _acting flag shows whether it
    // has to be switched. A pending removal does not count, so a marked component is not switched
    // off until it is destroyed.
    return object._awake && !object._prototype && object._activeInHierarchy && component._enabled;
}

// Lists an object's components before those of its children, so within each pass of RunActivation
// parents come before children.
void Scene::CollectTree(SceneObject &root, std::vector<Component *> &out) {
    for (Component *c : root._components)
        out.push_back(c);
    for (std::size_t i = 0; i < root._children.size(); ++i)
        if (SceneObject *child = Resolve(root._children[i]))
            CollectTree(*child, out);
}

void Scene::Wake(const std::vector<SceneObject *> &roots) {
    // A set-up that spawns or adds a component wakes again inside RunActivation. Each depth has
    // its own list, so the inner wake does not clear the one being walked.
    if (static_cast<std::size_t>(_wakeDepth) >= _wakeLists.size())
        _wakeLists.resize(_wakeDepth + 1);
    auto &list = _wakeLists[_wakeDepth];
    list.clear();
    for (SceneObject *root : roots) {
        if (!root || root->_prototype)
            continue;
        struct Marker {
            static void Mark(Scene &scene, SceneObject &o) {
                o._awake = true;
                for (SlotId id : o._children)
                    if (SceneObject *child = scene.Resolve(id))
                        Mark(scene, *child);
            }
        };
        // The whole tree is marked before any set-up runs, so a set-up that adds a component to
        // another object of the tree finds it awake and AddComponent activates it.
        Marker::Mark(*this, *root);
        CollectTree(*root, list);
    }
    ++_wakeDepth;
    RunActivation(list);
    --_wakeDepth;
}

// Covers the object's whole subtree, yet components already in the right state are left alone, so
// calling it for one added component does not repeat the others' callbacks.
void Scene::Activate(SceneObject &object) {
    if (!object._awake || object._prototype)
        return;
    if (static_cast<std::size_t>(_wakeDepth) >= _wakeLists.size())
        _wakeLists.resize(_wakeDepth + 1);
    auto &list = _wakeLists[_wakeDepth];
    list.clear();
    CollectTree(object, list);
    ++_wakeDepth;
    RunActivation(list);
    --_wakeDepth;
}

// Switches a single component after a change of state. It does not run OnCreate; that happens in
// RunActivation.
void Scene::RefreshActing(Component &component) {
    if (!component._object->_awake || component._object->_prototype)
        return;
    if (ShouldAct(component) != component._acting)
        SetActingState(component, !component._acting);
}

// Order: platform components start acting first (bodies exist for set-ups), then every due creation set-up, then
// the enable steps. Each step re-checks the state, since set-ups may switch objects on or off.
void Scene::RunActivation(std::vector<Component *> &components) {
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component *c = components[i];
        if (!c->Reflected().IsBehaviour() && ShouldAct(*c) != c->_acting)
            SetActingState(*c, !c->_acting);
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component *c = components[i];
        // A behaviour already marked for removal does not get a creation set-up any more.
        if (!c->Reflected().IsBehaviour() || c->_removalPending)
            continue;
        auto *behaviour = static_cast<Behaviour *>(c);
        const SceneObject &object = *c->_object;
        // The behaviour's own enabled flag is left out: a disabled behaviour on an active object
        // still has its OnCreate, only not its enable step.
        if (!behaviour->_hadCreate && object._awake && object._activeInHierarchy && !object._prototype) {
            // Set before the call because OnCreate may activate this object again. If behaviour A
            // adds a component there, the inner pass skips A, runs the OnCreate of its neighbour B
            // and switches both on before A's OnCreate returns. The outer pass then finds them
            // done.
            behaviour->_hadCreate = true;
            behaviour->OnCreate();
        }
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component *c = components[i];
        if (ShouldAct(*c) != c->_acting)
            SetActingState(*c, !c->_acting);
    }
}

void Scene::SetActingState(Component &component, bool acting) {
    // Set before the callback, so a refresh made from inside it sees the new state and does not
    // switch again.
    component._acting = acting;
    // Queued by id, not pointer, because the behaviour may be destroyed before its first frame.
    // Switching off and on before then can queue it twice.
    if (acting && component.Reflected().IsBehaviour() && !static_cast<Behaviour &>(component)._hadFirstFrame)
        _awaitingFirstFrame.push_back(component._id);
    if (acting)
        component.OnActivated();
    else
        component.OnDeactivated();
}

// Spawning ----------------------------------------------------------------------------------------------------------

SceneObject &Scene::CopyTree(const SceneObject &source, SceneObject *parent, bool prototype,
                             std::vector<std::pair<SlotId, SlotId>> &objectMap,
                             std::vector<std::pair<SlotId, SlotId>> &componentMap) {
    // The name is empty only until the source's interned one is copied over it.
    SceneObject &copy = CreateObject({}, parent, prototype);
    copy._name = source._name;
    copy._tag = source._tag;
    copy._ownActive = source._ownActive;
    copy._keepAcrossLoads = source._keepAcrossLoads;
    copy._transform._localPosition = source._transform._localPosition;
    copy._transform._localRotation = source._transform._localRotation;
    copy._transform._localScale = source._transform._localScale;
    // The local values were written directly, past the setters, so the world values have to be
    // marked out of date here.
    copy._transform.MarkWorldStale();
    // CreateObject worked out the active state before the source's own flag was copied, so it is
    // worked out again.
    copy.RefreshActive(parent ? parent->_activeInHierarchy : true);
    objectMap.emplace_back(source._id, copy._id);
    for (std::size_t i = 0; i < source._components.size(); ++i) {
        const Component &from = *source._components[i];
        const ClassInfo &info = from.Reflected();
        // The copy is still asleep, so adding the component runs no callbacks; its set-up will see
        // the fields copied below.
        Component *to = AddComponent(copy, info);
        to->_enabled = from._enabled;
        // Each class holds its own fields, so the walk up the bases is needed to copy inherited
        // ones.
        for (const ClassInfo *c = &info; c; c = c->Base())
            for (const FieldInfo &field : c->fields)
                field.copy(*to, from);
        componentMap.emplace_back(from._id, to->_id);
    }
    for (std::size_t i = 0; i < source._children.size(); ++i)
        if (const SceneObject *child = Resolve(source._children[i]))
            CopyTree(*child, &copy, prototype, objectMap, componentMap);
    return copy;
}

void Scene::RemapReferences(SceneObject &root, const std::vector<std::pair<SlotId, SlotId>> &objectMap,
                            const std::vector<std::pair<SlotId, SlotId>> &componentMap) {
    // Runs once the whole tree is copied, since a field may refer to an object copied later. If
    // the maps hold 5 to 40 and 6 to 41, a reference to 6 becomes 41, while one to 9 stays 9.
    for (Component *component : root._components) {
        for (const ClassInfo *c = &component->Reflected(); c; c = c->Base()) {
            for (const FieldInfo &field : c->fields) {
                void *address = field.address(*component);
                switch (field.type) {
                case FieldType::Object:
                    if (field.isArray)
                        for (auto &ref : *static_cast<std::vector<ObjectRef> *>(address))
                            ref = ObjectRef(Mapped(objectMap, ref.Id()));
                    else
                        *static_cast<ObjectRef *>(address) =
                            ObjectRef(Mapped(objectMap, static_cast<ObjectRef *>(address)->Id()));
                    break;
                // Only the root reference inside a template field is an object id to redirect; the
                // rest stays as copied.
                case FieldType::Template:
                    if (field.isArray)
                        for (auto &ref : *static_cast<std::vector<TemplateRef> *>(address))
                            ref.root = ObjectRef(Mapped(objectMap, ref.root.Id()));
                    else {
                        auto *ref = static_cast<TemplateRef *>(address);
                        ref->root = ObjectRef(Mapped(objectMap, ref->root.Id()));
                    }
                    break;
                case FieldType::Component:
                    // Every Ref<T> has the same layout, so the remap can go through one instantiation.
                    if (field.isArray)
                        for (auto &ref : *static_cast<std::vector<Ref<Component>> *>(address))
                            ref = Ref<Component>(Mapped(componentMap, ref.Id()));
                    else
                        *static_cast<Ref<Component> *>(address) =
                            Ref<Component>(Mapped(componentMap, static_cast<Ref<Component> *>(address)->Id()));
                    break;
                // Other field types are not redirected, so a new type that holds ids needs its own
                // case here.
                default:
                    break;
                }
            }
        }
    }
    for (SlotId id : root._children)
        if (SceneObject *child = Resolve(id))
            RemapReferences(*child, objectMap, componentMap);
}

SceneObject &Scene::Spawn(const SceneObject &source, Vec3 position, Quat rotation) {
    return Spawn(source, position, rotation, nullptr);
}

// The order matters: the copy is placed and its references redirected before Wake, so that
// OnCreate sees the final position and its own tree's objects, not the source's.
SceneObject &Scene::Spawn(const SceneObject &source, Vec3 position, Quat rotation, SceneObject *parent) {
    // A creation set-up inside this spawn may spawn again; it must not reuse these maps.
    std::vector<std::pair<SlotId, SlotId>> nestedObjects;
    std::vector<std::pair<SlotId, SlotId>> nestedComponents;
    // Outside a wake the scene's own maps are reused, which keeps their capacity from one spawn to
    // the next.
    const bool nested = _wakeDepth > 0;
    auto &objectMap = nested ? nestedObjects : _objectMap;
    auto &componentMap = nested ? nestedComponents : _componentMap;
    objectMap.clear();
    componentMap.clear();
    SceneObject &copy = CopyTree(source, parent, false, objectMap, componentMap);
    copy._transform.SetPositionAndRotation(position, rotation);
    RemapReferences(copy, objectMap, componentMap);
    // Under a sleeping parent the copy stays asleep too, and wakes when the parent's tree is
    // woken.
    if (!parent || parent->_awake) {
        // A nested spawn may overwrite this shared list: Wake has finished reading it before the
        // first set-up runs.
        std::vector<SceneObject *> &roots = _spawnRoots;
        roots.assign(1, &copy);
        Wake(roots);
    }
    return copy;
}

// Like Spawn, but keeps the source's local transform and leaves waking to the caller; this is how
// a template can be copied as a template.
SceneObject &Scene::CopyUnawake(const SceneObject &source, SceneObject *parent, bool prototype) {
    std::vector<std::pair<SlotId, SlotId>> objectMap;
    std::vector<std::pair<SlotId, SlotId>> componentMap;
    SceneObject &copy = CopyTree(source, parent, prototype, objectMap, componentMap);
    RemapReferences(copy, objectMap, componentMap);
    return copy;
}

// Removal -----------------------------------------------------------------------------------------------------------

void Scene::MarkRemoval(SceneObject &object) {
    // The whole tree is marked, so a later Remove of a child returns at once: the entry queued for
    // its ancestor covers it.
    object._removalPending = true;
    for (SlotId id : object._children)
        if (SceneObject *child = Resolve(id))
            MarkRemoval(*child);
}

// The object stays alive until ApplyRemovals, so code still running on it in the meantime can
// finish.
void Scene::Remove(SceneObject &object) {
    if (object._removalPending)
        return;
    MarkRemoval(object);
    _pendingObjects.push_back(object._id);
}

void Scene::Remove(Component &component) {
    if (component._removalPending)
        return;
    component._removalPending = true;
    _pendingComponents.push_back(component._id);
}

void Scene::RemoveAfter(SceneObject &object, float seconds) {
    if (seconds <= 0.0f) {
        Remove(object);
        return;
    }
    // Stores the moment, not the time left: 1.5 seconds asked for at 12.0 falls due at 13.5. Calls
    // are not merged; the earliest entry removes the object and later ones are dropped.
    _delayed.push_back({object._id, _now + seconds});
}

void Scene::ApplyRemovals() {
    for (std::size_t i = 0; i < _delayed.size();) {
        DelayedRemoval &d = _delayed[i];
        SceneObject *object = Resolve(d.object);
        if (!object) {
            // The last entry fills the gap and i stays put, so the moved entry is looked at next.
            _delayed[i] = _delayed.back();
            _delayed.pop_back();
            continue;
        }
        if (d.at <= _now) {
            Remove(*object);
            _delayed[i] = _delayed.back();
            _delayed.pop_back();
            continue;
        }
        ++i;
    }
    // The size is read again each turn, so a component queued by an OnDeactivated call in this
    // loop still goes in the same pass.
    for (std::size_t i = 0; i < _pendingComponents.size(); ++i)
        if (Component *component = ResolveComponent(_pendingComponents[i]))
            DestroyComponent(*component);
    _pendingComponents.clear();
    // Objects come after components, so an object queued during the component pass is destroyed in
    // this call. An entry whose parent was destroyed first no longer resolves and is skipped.
    for (std::size_t i = 0; i < _pendingObjects.size(); ++i)
        if (SceneObject *object = Resolve(_pendingObjects[i]))
            DestroyObject(*object);
    _pendingObjects.clear();
    // A crowd loses a few of its thousands every frame: closing the gaps each time would walk every behaviour and
    // root for them. Every walk skips gaps and keeps the order, so they wait until they are a quarter of a list.
    if (_behaviourGaps * 4 > _behaviours.size())
        CompactBehaviours();
    // With 100 entries, 25 gaps are left alone and 26 close them, as 104 is more than 100.
    if (_rootGaps * 4 > _roots.size())
        CompactRoots();
}

// Rewrites the index stored in every remaining behaviour, so it must not run during a walk over
// these lists.
void Scene::CompactBehaviours() {
    if (_behaviourGaps == 0)
        return;
    _behaviours.erase(std::remove(_behaviours.begin(), _behaviours.end(), nullptr), _behaviours.end());
    for (std::size_t i = 0; i < _behaviours.size(); ++i)
        _behaviours[i]->_behaviourIndex = static_cast<int>(i);
    for (int step = 0; step < 3; ++step) {
        auto &list = _stepBehaviours[step];
        auto &groups = _stepGroups[step];
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i])
                continue;
            list[kept] = list[i];
            // The group moves with its behaviour; otherwise a behaviour would take over the group
            // of a removed one.
            groups[kept] = groups[i];
            list[kept]->_stepIndex[step] = static_cast<int>(kept);
            ++kept;
        }
        list.resize(kept);
        groups.resize(kept);
    }
    _behaviourGaps = 0;
}

void Scene::DestroyComponent(Component &component) {
    // OnDeactivated runs first, while the component is still attached to its object and present in
    // every list.
    if (component._acting)
        SetActingState(component, false);
    if (_listener)
        _listener->OnComponentRemoved(component);
    SceneObject &object = *component._object;
    auto &list = object._components;
    list.erase(std::find(list.begin(), list.end(), &component));
    ++object._componentsVersion;
    if (component._registryIndex >= 0) {
        auto &registry = _registries[component.Reflected().Id()];
        const int index = component._registryIndex;
        // The last entry takes the freed place: removing A from A, B, C leaves C, B, with C's
        // index now 0. If the component is itself the last, this changes nothing before the pop.
        registry[index] = registry.back();
        registry[index]->_registryIndex = index;
        registry.pop_back();
        if (component.Reflected().IsBehaviour()) {
            auto &behaviour = static_cast<Behaviour &>(component);
            // Here a gap is left instead of a swap, because behaviours must keep their order and a
            // walk in progress must keep its positions.
            _behaviours[behaviour._behaviourIndex] = nullptr;
            for (int step = 0; step < 3; ++step) {
                if (behaviour._stepIndex[step] < 0)
                    continue;
                _stepBehaviours[step][behaviour._stepIndex[step]] = nullptr;
                _stepGroups[step][behaviour._stepIndex[step]] = nullptr;
            }
            ++_behaviourGaps;
        }
    }
    ComponentSlot &slot = _components[component._id.index];
    slot.component = nullptr;
    // From here on, ids kept to this component no longer match the slot.
    ++slot.generation;
    _freeComponents.push_back(component._id.index);
    // Comes last, since the lines above still read the component's id and class.
    component.Reflected().Release(&component);
}

void Scene::DestroyObject(SceneObject &object) {
    // Each destroyed child takes itself out of this list through Detach, which is what ends the
    // loop.
    while (!object._children.empty()) {
        SceneObject *child = Resolve(object._children.back());
        if (!child) {
            // An id that no longer resolves has nobody to take it out, so it is dropped here or
            // the loop would not end.
            object._children.pop_back();
            continue;
        }
        DestroyObject(*child);
    }
    while (!object._components.empty())
        DestroyComponent(*object._components.back());
    // Needs the object's id and parent, so it comes before the reset below.
    Detach(object);
    ObjectSlot &slot = _objects[object._id.index];
    ++slot.generation;
    slot.used = false;
    _freeObjects.push_back(object._id.index);
    --_liveObjects;
    // Slots change hands between kinds of every size: the lists go back to the spares, for an object they fit.
    SpareBuffers<Component *>::Give(object._components);
    SpareBuffers<SlotId>::Give(object._children);
    // The object's memory stays in its slot for the next spawn; reset it to a fresh state.
    // No id: a pointer kept to the object (AnimationController's parts) no longer matches the id it was kept with.
    object._id = {};
    // _componentsVersion is not reset, so it goes on counting across the slot's occupants.
    object._name = 0;
    object._tag = 0;
    object._childReadSinceMarked = false;
    object._ownActive = true;
    object._activeInHierarchy = true;
    object._keepAcrossLoads = false;
    object._prototype = false;
    object._removalPending = false;
    object._awake = false;
    object._parent = {};
    // This drops the transform's link to its object; AllocateObject sets it again for the next
    // occupant.
    object._transform = Transform{};
}

void Scene::Clear(bool levelChange) {
    const bool keepPrototypes = levelChange;
    // Live roots go in the order they were made, never in slot order: what their removal frees (physics entries,
    // say) is handed out again in that order, so a level played after another plays the same whatever objects
    // took which slots before it.
    CompactRoots();
    // Works on a copy of the ids, because destroying an object writes to the roots and its
    // callbacks may add to them.
    _clearing.assign(_roots.begin(), _roots.end());
    for (SlotId id : _clearing) {
        SceneObject *object = Resolve(id);
        // Only the root's own flag counts: a child marked to be kept still goes with its root.
        if (object && !(object->_keepAcrossLoads && keepPrototypes))
            DestroyObject(*object);
    }
    // What is left unparented is the templates, which nothing acts on.
    for (std::size_t i = 1; i < _objects.size() && !keepPrototypes; ++i) {
        ObjectSlot &slot = _objects[i];
        // Parents only; their children are destroyed with them.
        if (slot.used && !slot.object->Parent())
            DestroyObject(*slot.object);
    }
    _pendingObjects.clear();
    _pendingComponents.clear();
    _delayed.clear();
    _awaitingFirstFrame.clear();
    // Closes the gaps whatever their number, so what survives a level change starts with dense
    // lists.
    CompactBehaviours();
    CompactRoots();
}

} // namespace platform
