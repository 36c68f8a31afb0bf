/*
 * Splits broadphase work by the crowd flag: unflagged objects go straight to btDbvtBroadphase,
 * while flagged ones get a CrowdProxy listed in _members. Queries run the base version for the
 * trees and then walk _members, and both kinds share one pair cache. The flag is read again on
 * create, destroy and setAabb to choose the path and the cast to CrowdProxy, so it must not change
 * while an object has a proxy.
 */
#include "platform/physics/CrowdBroadphase.h"

namespace platform {
namespace {

// Adds the pair of one crowd member with every tree leaf its volume meets (the pair cache's filter still decides).
struct PairWithLeaves final : btDbvt::ICollide {
    btBroadphaseProxy *member = nullptr;
    btOverlappingPairCache *cache = nullptr;
    int found = 0;
    void Process(const btDbvtNode *leaf) override {
        cache->addOverlappingPair(member, static_cast<btBroadphaseProxy *>(leaf->data));
        // Counts each leaf met, including those whose pair is already cached or is refused by the
        // filter.
        ++found;
    }
};

struct AabbCallbackLeaves final : btDbvt::ICollide {
    btBroadphaseAabbCallback *callback = nullptr;
    void Process(const btDbvtNode *leaf) override { callback->process(static_cast<btBroadphaseProxy *>(leaf->data)); }
};

// A member's leaf is a little larger than its box, as tree leaves are, so that small moves keep their pairs.
btDbvtVolume FattenedVolume(const btVector3 &aabbMin, const btVector3 &aabbMax) {
    btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    volume.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
    return volume;
}

} // namespace

CrowdBroadphase::~CrowdBroadphase() = default;

bool CrowdBroadphase::IsCrowd(const void *userPtr) const {
    const auto *object = static_cast<const btCollisionObject *>(userPtr);
    // A null client object counts as not crowd and so takes the base class's path.
    return object && (object->getUserIndex2() & _crowdFlag) != 0;
}

btBroadphaseProxy *CrowdBroadphase::createProxy(const btVector3 &aabbMin, const btVector3 &aabbMax, int shapeType,
                                                void *userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                btDispatcher *dispatcher) {
    if (!IsCrowd(userPtr))
        return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                             collisionFilterMask, dispatcher);
    CrowdProxy *proxy;
    if (!_free.empty()) {
        proxy = _free.back();
        _free.pop_back();
    } else {
        // Proxies are held by pointer so that growing the vector never moves one that the pair
        // cache or a collision object refers to.
        _proxies.push_back(std::make_unique<CrowdProxy>());
        proxy = _proxies.back().get();
    }
    proxy->m_clientObject = userPtr;
    proxy->m_collisionFilterGroup = collisionFilterGroup;
    proxy->m_collisionFilterMask = collisionFilterMask;
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    // Drawn from the base class's own counter, so ids stay unique across tree proxies and crowd
    // proxies; the pair cache orders and hashes pairs by them.
    proxy->m_uniqueId = ++m_gid;
    proxy->links[0] = proxy->links[1] = nullptr;
    // Past the stages the DBVT broadphase uses: never on its stage lists.
    proxy->stage = STAGECOUNT + 1;
    proxy->node = btDbvtNode{};
    proxy->node.volume = FattenedVolume(aabbMin, aabbMax);
    proxy->node.data = proxy;
    proxy->leaf = &proxy->node;
    // The slot is the proxy's index in _members, which lets destroyProxy remove it without a
    // search.
    proxy->slot = static_cast<int>(_members.size());
    _members.push_back(proxy);
    m_needcleanup = true;
    return proxy;
}

void CrowdBroadphase::destroyProxy(btBroadphaseProxy *absproxy, btDispatcher *dispatcher) {
    if (!IsCrowd(absproxy->m_clientObject)) {
        btDbvtBroadphase::destroyProxy(absproxy, dispatcher);
        return;
    }
    auto *proxy = static_cast<CrowdProxy *>(absproxy);
    // Must come before the proxy is recycled: a pair left in the cache would later point at
    // whichever member reuses it.
    m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
    // Removal by swapping with the last member: taking slot 1 out of four moves the member in slot
    // 3 to slot 1. When the proxy is itself the last, it is written over itself, which is why its
    // slot is set to -1 only afterwards. The order of _members therefore changes on removal.
    CrowdProxy *last = _members.back();
    _members[proxy->slot] = last;
    last->slot = proxy->slot;
    _members.pop_back();
    proxy->slot = -1;
    proxy->m_clientObject = nullptr;
    _free.push_back(proxy);
    m_needcleanup = true;
}

void CrowdBroadphase::setAabb(btBroadphaseProxy *absproxy, const btVector3 &aabbMin, const btVector3 &aabbMax,
                              btDispatcher *dispatcher) {
    if (!IsCrowd(absproxy->m_clientObject)) {
        btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
        return;
    }
    auto *proxy = static_cast<CrowdProxy *>(absproxy);
    // The exact box is stored on every call, but the leaf is rebuilt only once the box pokes out
    // of it. With a margin of 0.05, a box 0.03 away from where its leaf was built keeps the leaf,
    // and one 0.08 away gets a new one.
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    if (proxy->node.volume.Contain(btDbvtVolume::FromMM(aabbMin, aabbMax)))
        return;
    proxy->node.volume = FattenedVolume(aabbMin, aabbMax);
    // Pairs this member has left behind are for the cleanup pass to find.
    m_needcleanup = true;
}

void CrowdBroadphase::calculateOverlappingPairs(btDispatcher *dispatcher) {
    // Members are paired before the base call because that call also runs the cleanup pass, which
    // should see this step's pairs. Pairs that persist are offered again each step, and the cache
    // returns the existing entry instead of adding a second.
    PairWithLeaves collider;
    collider.cache = m_paircache;
    for (CrowdProxy *proxy : _members) {
        collider.member = proxy;
        // The two trees hold only non-members, so no query here can produce a pair of two members.
        // An empty tree has a null root and is skipped.
        for (btDbvt &tree : m_sets)
            if (tree.m_root)
                tree.collideTVNoStackAlloc(tree.m_root, proxy->node.volume, _stack, collider);
    }
    // As the tree pass counts its pairs: the cleanup pass that follows looks at least at this many.
    m_newpairs += collider.found;
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void CrowdBroadphase::rayTest(const btVector3 &rayFrom, const btVector3 &rayTo, btBroadphaseRayCallback &rayCallback,
                              const btVector3 &aabbMin, const btVector3 &aabbMax) {
    btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
    for (CrowdProxy *proxy : _members) {
        // Receives the entry distance from btRayAabb2 and is not used afterwards; the limit passed
        // in is the callback's m_lambda_max, read afresh for each member because process may
        // shorten it.
        btScalar lambda = rayCallback.m_lambda_max;
        // Growing the member's box by the extents of the cast box turns a box sweep into a ray
        // test: a member spanning 2 to 3 on x, against a cast box of -0.5 to 0.5, is tested as 1.5
        // to 3.5. A zero cast box leaves a plain ray.
        btVector3 bounds[2] = {proxy->m_aabbMin - aabbMax, proxy->m_aabbMax - aabbMin};
        if (btRayAabb2(rayFrom, rayCallback.m_rayDirectionInverse, rayCallback.m_signs, bounds, lambda, 0,
                       rayCallback.m_lambda_max))
            rayCallback.process(proxy);
    }
}

void CrowdBroadphase::aabbTest(const btVector3 &aabbMin, const btVector3 &aabbMax, btBroadphaseAabbCallback &callback) {
    btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (CrowdProxy *proxy : _members)
        if (Intersect(proxy->node.volume, box))
            callback.process(proxy);
}

void CrowdBroadphase::getBroadphaseAabb(btVector3 &aabbMin, btVector3 &aabbMax) const {
    btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
    for (const CrowdProxy *proxy : _members) {
        aabbMin.setMin(proxy->m_aabbMin);
        aabbMax.setMax(proxy->m_aabbMax);
    }
}

} // namespace platform
