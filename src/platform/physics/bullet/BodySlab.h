#pragma once
// Where the body entries' Bullet bodies live: each at a place fixed by its entry's index, in chunks that are never
// given back while the world lives. The crowd's passes go through the entries in order, so they walk memory in order
// instead of wherever the allocator last had a free block (after a long churn, anywhere). Checked builds put every
// body on the heap instead, so that a use after removal stays visible to the sanitizers.

#include <btBulletDynamicsCommon.h>
#include <cstddef>
#include <memory>
#include <vector>

namespace platform::bullet {

class BodySlab {
public:
    // Ends a body made by Make: in its place, or on the heap.
    struct Destroy {
        bool inPlace = false;
        void operator()(btRigidBody *body) const;
    };
    using Body = std::unique_ptr<btRigidBody, Destroy>;

    // The body of entry `index`; its place is free (the entry's previous body has been ended).
    Body Make(std::size_t index, const btRigidBody::btRigidBodyConstructionInfo &info);

private:
    struct Place {
        alignas(btRigidBody) std::byte bytes[sizeof(btRigidBody)];
    };
    static constexpr std::size_t kChunk = 64;
    std::vector<std::unique_ptr<Place[]>> _chunks;
};

} // namespace platform::bullet
