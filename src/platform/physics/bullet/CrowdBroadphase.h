#pragma once
// Bullet's DBVT broadphase, with the bodies that separation keeps apart (the crowd) held outside its trees. Crowd
// members never pair with each other (the separation grid keeps them apart), so the broadphase looks for their pairs
// with everything else only: each step the members are sorted into a uniform grid, and every other object that may
// meet them looks up the cells its box covers. A thousand packed bodies no longer cost their thousands of mutual box
// overlaps a step, and objects that never meet the crowd (by layer) cost nothing.
//
// The other objects keep Bullet's DBVT handling, except that an object whose box has not changed is not updated: it
// settles in the tree of resting objects as the DBVT broadphase intends, instead of being refreshed every step.
//
// Members are told apart by a flag in their collision object's user index 2, set before the object joins the world.
// Pairs live in the one pair cache and are cleaned up by the DBVT broadphase's own pass, which reads every proxy's
// leaf volume: a member's proxy carries a leaf of its own that no tree holds.

#include <btBulletCollisionCommon.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::bullet {

class CrowdBroadphase final : public btDbvtBroadphase {
public:
    // Tells, for an object outside the crowd, whether it may pair with crowd members at all (by its layer, say): the
    // broadphase does not look for the pairs of those that may not.
    class Pairing {
    public:
        virtual ~Pairing() = default;
        virtual bool MayMeetCrowd(const btCollisionObject &object) const = 0;
    };

    CrowdBroadphase(int crowdFlag, const Pairing &pairing) : _crowdFlag(crowdFlag), _pairing(pairing) {
        // Moved leaves meet the trees once a step, tree against tree, rather than each on its own as it moves: with
        // a few dozen bullets in flight that walked the trees a few dozen times a step.
        m_deferedcollide = true;
    }
    ~CrowdBroadphase() override;
    CrowdBroadphase(const CrowdBroadphase &) = delete;
    CrowdBroadphase &operator=(const CrowdBroadphase &) = delete;

    btBroadphaseProxy *createProxy(const btVector3 &aabbMin, const btVector3 &aabbMax, int shapeType, void *userPtr,
                                   int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher *dispatcher) override;
    void destroyProxy(btBroadphaseProxy *proxy, btDispatcher *dispatcher) override;
    void setAabb(btBroadphaseProxy *proxy, const btVector3 &aabbMin, const btVector3 &aabbMax,
                 btDispatcher *dispatcher) override;
    // setAabb for a proxy known to be a crowd member's, as the crowd's step pass gives every member its box.
    inline void SetMemberAabb(btBroadphaseProxy *proxy, const btVector3 &aabbMin, const btVector3 &aabbMax);
    void calculateOverlappingPairs(btDispatcher *dispatcher) override;
    void rayTest(const btVector3 &rayFrom, const btVector3 &rayTo, btBroadphaseRayCallback &rayCallback,
                 const btVector3 &aabbMin = btVector3(0, 0, 0), const btVector3 &aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3 &aabbMin, const btVector3 &aabbMax, btBroadphaseAabbCallback &callback) override;
    void getBroadphaseAabb(btVector3 &aabbMin, btVector3 &aabbMax) const override;

    // Every crowd member's leaf (its volume, and its proxy as data), for queries that walk the trees themselves.
    template <typename Visit> void ForEachCrowdLeaf(Visit &&visit) const {
        for (const CrowdProxy *proxy : _members)
            visit(proxy->node);
    }
    std::size_t CrowdCount() const { return _members.size(); }
    // Room for `share` more members and cells than the most so far (a crowd's warm-up end).
    void ReserveAhead(float share);

private:
    struct CrowdProxy : btDbvtProxy {
        CrowdProxy() : btDbvtProxy(btVector3(0, 0, 0), btVector3(0, 0, 0), nullptr, 0, 0) {}
        btDbvtNode node{};
        int slot = -1;
    };

    bool IsCrowd(const void *userPtr) const;
    void SortMembers();
    void PairWithMembers(btDbvtProxy &other, int &found);

    int _crowdFlag;
    const Pairing &_pairing;
    // Members by cell of the centre of their leaf volume (x-z), in a dense grid over their bounding box: cell k
    // holds _sorted[_cellStart[k] .. _cellStart[k + 1]).
    btScalar _cellSize = 1;
    btScalar _minX = 0;
    btScalar _minZ = 0;
    int _width = 0;
    int _depth = 0;
    // How far a member's leaf reaches beyond its centre, at most, in x and z.
    btScalar _reach = 0;
    std::vector<std::uint32_t> _cellStart;
    std::vector<std::uint32_t> _cellOf;
    std::vector<CrowdProxy *> _sorted;
    std::vector<CrowdProxy *> _members;
    // Every proxy ever made, reused by later members: spawning a crowd allocates nothing once warm.
    std::vector<std::unique_ptr<CrowdProxy>> _proxies;
    std::vector<CrowdProxy *> _free;
};

inline void CrowdBroadphase::SetMemberAabb(btBroadphaseProxy *absproxy, const btVector3 &aabbMin,
                                           const btVector3 &aabbMax) {
    auto *proxy = static_cast<CrowdProxy *>(absproxy);
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    if (proxy->node.volume.Contain(btDbvtVolume::FromMM(aabbMin, aabbMax)))
        return;
    proxy->node.volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    proxy->node.volume.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
    // Pairs this member has left behind are for the cleanup pass to find.
    m_needcleanup = true;
}

} // namespace platform::bullet
