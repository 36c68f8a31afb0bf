/*
 * Filters broadphase pairs using only the tags packed into the two objects' user indices, then the
 * layer masks that SetLayers copied in.
 */
#include "platform/physics/bullet/PairFilter.h"

#include "platform/physics/bullet/ObjectTags.h"

namespace platform::bullet {

void PairFilter::SetLayers(const PhysicsLayers &layers) {
    // Layers beyond the end of the table get an empty mask.
    for (int i = 0; i < PhysicsLayers::kMaxLayers; ++i)
        collidesWith[i] = i < static_cast<int>(layers.collidesWith.size()) ? layers.collidesWith[i] : 0u;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy *proxy0, btBroadphaseProxy *proxy1) const {
    const auto &a = *static_cast<const btCollisionObject *>(proxy0->m_clientObject);
    const auto &b = *static_cast<const btCollisionObject *>(proxy1->m_clientObject);
    const int kindA = KindOf(a);
    const int kindB = KindOf(b);
    if (kindA == kGhost || kindB == kGhost)
        return false;
    if (kindA != kTrigger && kindB != kTrigger && kindA != kDynamicSolid && kindB != kDynamicSolid)
        return false;
    // Tag 0 means no body, so two objects without one must not count as carried together.
    const int tag = a.getUserIndex3();
    if (tag != 0 && tag == b.getUserIndex3())
        return false;
    if ((a.getUserIndex2() & b.getUserIndex2() & kSeparatedFlag) != 0 && LayerOf(a) == LayerOf(b))
        return false;
    constexpr int kLast = PhysicsLayers::kMaxLayers - 1;
    // Layers 2 and 5 test bit 5 of collidesWith[2]. Only the first object's row is read, so the
    // masks must be symmetric for proxy order not to matter.
    return ((collidesWith[LayerOf(a) & kLast] >> (LayerOf(b) & kLast)) & 1u) != 0;
}

} // namespace platform::bullet
