/*
 * Reduces Bullet's contact manifolds to pairs of touching colliders, each pair once and in order
 * of serials. Trigger pairs are compared with the previous step's keys to find new overlaps, so
 * the collection has to run once per step. Solid pairs are kept only if one side listens to stays;
 * the others are just counted.
 */
#include "platform/physics/bullet/ObjectTags.h"
#include "platform/physics/bullet/WorldState.h"

#include <utility>

namespace platform {

using namespace bullet;

namespace {

// Resting solid contacts jitter around zero distance; a trigger overlap has to be a real overlap.
constexpr float kSolidTouching = 0.01f;
constexpr float kTriggerTouching = 0.0f;

} // namespace

// The collider entry behind one side of a contact; `child` is the compound child the contact point is on.
int BulletPhysicsWorld::Impl::EntryOf(const btCollisionObject &object, int child) const {
    // A body with one solid collider carries that entry's index here; a compound has -1 and is
    // resolved through its parts.
    if (object.getUserIndex() >= 0)
        return object.getUserIndex();
    const BodyEntry &b = bodies[object.getUserIndex3() - 1];
    if (child < 0 || child >= static_cast<int>(b.parts.size()))
        return -1;
    // Rebuild adds the compound's children in the order of the parts, so the child index fits
    // both.
    return b.parts[child];
}

void BulletPhysicsWorld::Impl::CollectContacts() {
    triggerPairs.clear();
    stayPairs.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold &manifold = *dispatcher->getManifoldByIndexInternal(i);
        const int points = manifold.getNumContacts();
        if (points == 0)
            continue;
        const btCollisionObject &a = *manifold.getBody0();
        const btCollisionObject &b = *manifold.getBody1();
        const bool trigger = KindOf(a) == kTrigger || KindOf(b) == kTrigger;
        const float limit = trigger ? kTriggerTouching : kSolidTouching;
        int touching = -1;
        // Manifolds can keep points that have drifted apart, so having points does not yet mean
        // touching.
        for (int j = 0; j < points && touching < 0; ++j)
            if (manifold.getContactPoint(j).getDistance() <= limit)
                touching = j;
        if (touching < 0)
            continue;
        const btManifoldPoint &point = manifold.getContactPoint(touching);
        int first = EntryOf(a, point.m_index0);
        int second = EntryOf(b, point.m_index1);
        if (first < 0 || second < 0 || first == second)
            continue;
        // Lower serial first, so a pair has one key whichever side Bullet lists first: serials 7
        // and 3 give 3 in the high half and 7 in the low.
        if (hot[first].serial > hot[second].serial)
            std::swap(first, second);
        const ContactPair pair{(std::uint64_t(hot[first].serial) << 32) | hot[second].serial, first, second};
        if (trigger)
            triggerPairs.push_back(pair);
        else
            (hot[first].ListensToStays() || hot[second].ListensToStays() ? stayPairs : silentPairs).push_back(pair);
    }
    contactOrder.SortUnique(triggerPairs, nextSerial);
    contactOrder.SortUnique(stayPairs, nextSerial);
    contactOrder.SortUnique(silentPairs, nextSerial);
    touchingPairs = triggerPairs.size() + stayPairs.size() + silentPairs.size();
    silentPairs.clear();

    // Entered: touching now and not on the previous step.
    enters.clear();
    // Both lists ascend by key, so one walk is enough: with 5, 9 before and 5, 7, 9 now, only 7
    // enters.
    std::size_t before = 0;
    for (const ContactPair &pair : triggerPairs) {
        while (before < triggerBefore.size() && triggerBefore[before] < pair.key)
            ++before;
        if (before == triggerBefore.size() || triggerBefore[before] != pair.key)
            enters.push_back(pair);
    }
    // Keys outlive the step because serials are never reused, while entry indices may be.
    triggerBefore.clear();
    for (const ContactPair &pair : triggerPairs)
        triggerBefore.push_back(pair.key);
}

} // namespace platform
