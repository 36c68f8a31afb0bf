#include "platform/physics/bullet/BodySlab.h"

#include <new>

namespace platform::bullet {

void BodySlab::Destroy::operator()(btRigidBody *body) const {
    if (inPlace)
        body->~btRigidBody();
    else
        delete body;
}

BodySlab::Body BodySlab::Make(std::size_t index, const btRigidBody::btRigidBodyConstructionInfo &info) {
#ifdef GAME_CHECKED_BUILD
    (void)index;
    return Body(new btRigidBody(info), Destroy{false});
#else
    // A new chunk only when the table reaches a size it never had.
    while (_chunks.size() <= index / kChunk)
        _chunks.push_back(std::make_unique<Place[]>(kChunk));
    Place &place = _chunks[index / kChunk][index % kChunk];
    return Body(new (place.bytes) btRigidBody(info), Destroy{true});
#endif
}

} // namespace platform::bullet
