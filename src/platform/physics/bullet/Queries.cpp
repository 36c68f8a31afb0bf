/*
 * Finds the colliders that touch a sphere: bounding boxes give the candidates, then each
 * collider's own dimensions decide. The collector carries the question through the tree walk and
 * back into TestQuery. Hits gather in the shared `found` list, so one query must end before the
 * next begins.
 */
#include "platform/physics/bullet/BulletConversions.h"
#include "platform/physics/bullet/ObjectTags.h"
#include "platform/physics/bullet/WorldState.h"

#include <algorithm>

namespace platform {

using namespace bullet;

void BulletPhysicsWorld::Impl::QueryCollector::Process(const btDbvtNode *leaf) {
    const auto *proxy = static_cast<const btBroadphaseProxy *>(leaf->data);
    impl->TestQuery(*static_cast<const btCollisionObject *>(proxy->m_clientObject), *this);
}

void BulletPhysicsWorld::Impl::OverlapSphere(Vec3 center, float radius, std::uint32_t mask,
                                             std::vector<Collider *> &out, bool triggers) {
    out.clear();
    found.clear();
    // Runs before the search so that colliders changed since the last flush are found in their
    // present form.
    Flush();
    QueryCollector collector;
    collector.impl = this;
    collector.center = ToBullet(center);
    collector.radius = radius;
    collector.mask = mask;
    collector.triggers = triggers;
    // Separation moved bodies after the broadphase last saw them; the exact test below still decides.
    const btDbvtVolume volume = btDbvtVolume::FromCR(collector.center, radius + queryMargin);
    for (btDbvt &tree : broadphase->m_sets)
        tree.collideTVNoStackAlloc(tree.m_root, volume, queryStack, collector);
    broadphase->ForEachCrowdLeaf([&](const btDbvtNode &leaf) {
        if (Intersect(leaf.volume, volume))
            collector.Process(&leaf);
    });
    // Sorting by serial makes the result independent of the order in which the trees and the crowd
    // were walked.
    std::sort(found.begin(), found.end(), [](const Found &x, const Found &y) { return x.serial < y.serial; });
    for (const Found &f : found)
        out.push_back(f.collider);
}

void BulletPhysicsWorld::Impl::TestQuery(const btCollisionObject &object, const QueryCollector &query) {
    // A trigger carried by a body lacks the body flag, so it is tested here through its own
    // object.
    if (!IsBody(object)) {
        TestCollider(object.getUserIndex(), object.getWorldTransform(), query);
        return;
    }
    // The tag is the body entry plus one: tag 5 names body 4.
    const BodyEntry &b = bodies[object.getUserIndex3() - 1];
    const btTransform bodyFrame = PoseOf(b) * b.inverseOffset;
    // A compound has one proxy for all its parts, so each part is placed and tested separately.
    for (int part : b.parts)
        TestCollider(part, bodyFrame * colliders[part].local, query);
}

void BulletPhysicsWorld::Impl::TestCollider(int index, const btTransform &frame, const QueryCollector &query) {
    const ColliderEntry &c = colliders[index];
    // Bit k of the mask admits layer k: a mask of 4 lets through layer 2 alone.
    if (!c.collider || !((query.mask >> c.layer) & 1u) || (c.trigger && !query.triggers))
        return;
    if (c.dims.OverlapsSphere(frame, query.center, query.radius))
        found.push_back({c.serial, c.collider});
}

} // namespace platform
