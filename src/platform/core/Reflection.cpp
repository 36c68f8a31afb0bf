/*
 * Keeps the run-time description of component classes and the memory their instances live in.
 * Registration adds a ClassInfo to the registry, and lookups then follow base pointers from a
 * class up to its root. Create and Release pass blocks through the pool owned by each ClassInfo,
 * while Finish derives the family lists from the same base links, so it has to run after
 * registration.
 */
#include "platform/core/Reflection.h"

#include "platform/core/Assert.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Component.h"
#include "platform/core/SpareBuffers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace platform {

const char *FieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::Float:
        return "a number";
    case FieldType::Int:
        return "an integer";
    case FieldType::Bool:
        return "true or false";
    case FieldType::String:
        return "a string";
    case FieldType::Vec2:
        return "an array of 2 numbers";
    case FieldType::Vec3:
        return "an array of 3 numbers";
    case FieldType::Color:
        return "a colour (array of 3 or 4 numbers, or \"#rrggbb\")";
    case FieldType::Object:
        return "a reference to an object";
    case FieldType::Component:
        return "a reference to a component";
    case FieldType::Template:
        return "a template path";
    case FieldType::Material:
        return "a material name";
    }
    return "?";
}

// Fixed-size blocks for one class, so spawning reuses the memory of removed instances.
struct ClassInfo::Pool {
    std::size_t blockSize;
    std::size_t align;
    std::vector<std::unique_ptr<std::byte[]>> chunks;
    std::vector<void *> free;
    std::size_t nextInChunk = 0;
    std::size_t chunkBlocks = 0;
    std::size_t madeBlocks = 0;
    // The most blocks out at once.
    std::size_t peak = 0;

    // Prefers the block released last, then the next untouched one in the last chunk, and adds a
    // chunk only when both are used up.
    void *Take() {
        void *block;
        if (!free.empty()) {
            block = free.back();
            free.pop_back();
        } else {
            // Chunks double from 16 to 32, 64 and so on, capped at 4096 blocks.
            if (chunks.empty() || nextInChunk == chunkBlocks)
                AddChunk(chunks.empty() ? 16 : std::min<std::size_t>(chunkBlocks * 2, 4096));
            block = BlockInChunk(nextInChunk++);
        }
        // Blocks out are those made, less the free ones and the untouched tail. On the first Take
        // that is 16 - 0 - 15 = 1.
        peak = std::max(peak, madeBlocks - free.size() - (chunkBlocks - nextInChunk));
        // Handed out zeroed, as a fresh chunk's memory always was: a member a class leaves unset must not read
        // another object's old bytes.
        std::memset(block, 0, blockSize);
        return block;
    }

    void ReserveAhead(float share) {
        const std::size_t wanted = WithShareAhead(peak, share);
        if (wanted <= madeBlocks)
            return;
        // What is left of the last chunk goes on the free list, so that the new one can have any size.
        free.reserve(madeBlocks);
        // BlockInChunk and the peak formula know only the last chunk's tail, so these blocks must
        // move to the free list before AddChunk replaces that chunk.
        while (nextInChunk < chunkBlocks)
            free.push_back(BlockInChunk(nextInChunk++));
        AddChunk(wanted - madeBlocks);
    }

    void AddChunk(std::size_t blocks) {
        chunkBlocks = blocks;
        // Uninitialised: a chunk's unused tail is never touched, so it costs no memory (Take clears each block).
        chunks.push_back(std::unique_ptr<std::byte[]>(new std::byte[chunkBlocks * blockSize + align]));
        nextInChunk = 0;
        // Room for every block to come back: releasing never grows the list.
        madeBlocks += chunkBlocks;
        free.reserve(madeBlocks);
    }

    void *BlockInChunk(std::size_t index) const {
        auto base = reinterpret_cast<std::uintptr_t>(chunks.back().get());
        // Rounds the start up to the alignment, for example 1000 to 1008 for 16. The extra align
        // bytes allocated with each chunk leave room for this shift.
        base = (base + align - 1) / align * align;
        return reinterpret_cast<void *>(base + index * blockSize);
    }
};

ClassInfo::ClassInfo(std::string name, const ClassInfo *base, std::size_t size, std::size_t align,
                     std::function<Component *(void *)> construct)
    : _name(std::move(name)), _base(base), _size(size), _align(align), _construct(std::move(construct)),
      _pool(std::make_unique<Pool>()) {
    _pool->align = std::max<std::size_t>(align, alignof(std::max_align_t));
    // A block is a whole multiple of the alignment, so each block in a chunk is aligned once the
    // first is: size 40 with alignment 16 takes 48 bytes.
    _pool->blockSize = (size + _pool->align - 1) / _pool->align * _pool->align;
}

// Defined here because unique_ptr needs the complete Pool to delete it.
ClassInfo::~ClassInfo() = default;

// Compares addresses, not names, and a class counts as being itself.
bool ClassInfo::IsA(const ClassInfo &other) const {
    for (const ClassInfo *c = this; c; c = c->_base)
        if (c == &other)
            return true;
    return false;
}

bool ClassInfo::IsBehaviour() const {
    return IsA(ClassOf<Behaviour>());
}

// Searches from the class towards the root, so a derived field hides a base field of the same
// name. The result points into the fields vector and is invalidated if that vector reallocates.
const FieldInfo *ClassInfo::FindField(std::string_view name) const {
    for (const ClassInfo *c = this; c; c = c->_base)
        for (const auto &field : c->fields)
            if (field.name == name)
                return &field;
    return nullptr;
}

const OperationInfo *ClassInfo::FindOperation(std::string_view name) const {
    for (const ClassInfo *c = this; c; c = c->_base)
        for (const auto &op : c->operations)
            if (op.name == name)
                return &op;
    return nullptr;
}

const RoutineInfo *ClassInfo::FindRoutine(std::string_view name) const {
    for (const ClassInfo *c = this; c; c = c->_base)
        for (const auto &routine : c->routines)
            if (routine.name == name)
                return &routine;
    return nullptr;
}

std::vector<const FieldInfo *> ClassInfo::AllFields() const {
    std::vector<const ClassInfo *> chain;
    for (const ClassInfo *c = this; c; c = c->_base)
        chain.push_back(c);
    std::vector<const FieldInfo *> all;
    // The chain was gathered derived first; walking it backwards lists base fields before derived
    // ones. Unlike FindField, this keeps fields that share a name.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto &field : (*it)->fields)
            all.push_back(&field);
    return all;
}

std::vector<const ClassInfo::ContentCheck *> ClassInfo::AllChecks() const {
    std::vector<const ContentCheck *> all;
    for (const ClassInfo *c = this; c; c = c->_base)
        for (const auto &check : c->checks)
            all.push_back(&check);
    return all;
}

const ClassInfo *ClassInfo::OnePerObjectClass() const {
    // The base nearest the root decides: a flag on Collider covers every kind of collider.
    const ClassInfo *single = nullptr;
    // There is no early exit: a later match, nearer the root, overwrites an earlier one.
    for (const ClassInfo *c = this; c; c = c->_base)
        if (c->onePerObject)
            single = c;
    return single;
}

Component *ClassInfo::Create() const {
    void *memory = _pool->Take();
    return _construct(memory);
}

// The class check makes a virtual call, so it must precede the destructor. The component's address
// goes back on the free list as the block's address, so Component has to sit at the start of the
// object.
void ClassInfo::Release(Component *component) const {
    GAME_ASSERT(&component->Reflected() == this, "component released to the wrong class pool");
    component->~Component();
    _pool->free.push_back(component);
}

void ClassInfo::ReserveAhead(float share) const {
    _pool->ReserveAhead(share);
}

// Built on first use, because GAME_REGISTER reaches it from static initialisers whose order across
// files is not fixed.
ClassRegistry &ClassRegistry::Instance() {
    static ClassRegistry registry;
    return registry;
}

// The id is the index in _classes. Holding classes by unique_ptr keeps their addresses stable as
// the vector grows, which base pointers and ClassSlot rely on. Clearing _finished makes the next
// Finish rebuild the families.
ClassInfo &ClassRegistry::Add(std::unique_ptr<ClassInfo> info) {
    info->_id = static_cast<int>(_classes.size());
    _classes.push_back(std::move(info));
    _finished = false;
    return *_classes.back();
}

const ClassInfo *ClassRegistry::Find(std::string_view name) const {
    for (const auto &c : _classes)
        if (c->Name() == name)
            return c.get();
    return nullptr;
}

void ClassRegistry::Finish() {
    if (_finished)
        return;
    // Emptied first, so that a rebuild after a late registration does not list classes twice.
    for (auto &c : _classes)
        c->_family.clear();
    // Each class adds itself to its own family and to that of every ancestor. With Component and
    // Behaviour registered, Component's family holds both and Behaviour's holds only itself.
    for (auto &c : _classes)
        for (const ClassInfo *ancestor = c.get(); ancestor; ancestor = ancestor->_base)
            const_cast<ClassInfo *>(ancestor)->_family.push_back(c.get());
    _finished = true;
}

// The void base ends the recursion by which RegisterClass registers bases first.
void Component::RegisterClassInfo() {
    RegisterClass<Component, void>("Component", nullptr);
}
void Behaviour::RegisterClassInfo() {
    RegisterClass<Behaviour, Component>("Behaviour", nullptr);
}

} // namespace platform
