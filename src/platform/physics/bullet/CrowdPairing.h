#pragma once
// Only objects whose layer meets a separated layer (and that are not ghosts) are looked up against the crowd.

#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/bullet/CrowdBroadphase.h"
#include "platform/physics/bullet/ObjectTags.h"
#include "platform/physics/bullet/PairFilter.h"

#include <cstdint>

namespace platform::bullet {

class CrowdPairing final : public CrowdBroadphase::Pairing {
public:
    explicit CrowdPairing(const PairFilter &filter) : _filter(filter) {}
    // Bit n set: layer n is separated, so its bodies may be crowd members.
    std::uint32_t crowdLayers = 0;

    bool MayMeetCrowd(const btCollisionObject &object) const override {
        constexpr int kLast = PhysicsLayers::kMaxLayers - 1;
        return KindOf(object) != kGhost && (_filter.collidesWith[LayerOf(object) & kLast] & crowdLayers) != 0;
    }

private:
    const PairFilter &_filter;
};

} // namespace platform::bullet
