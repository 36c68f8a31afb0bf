#pragma once
// Bullet's DBVT broadphase, with the bodies that separation keeps apart (the crowd) held outside its trees. Crowd
// members never pair with each other (the separation grid keeps them apart), so the broadphase looks for their pairs
// with everything else only: each step every member's box is tested against the two trees of the other objects. A
// thousand packed bodies no longer cost their thousands of mutual box overlaps a step.
//
// Members are told apart by a flag in their collision object's user index 2, set before the object joins the world.
// Pairs live in the one pair cache and are cleaned up by the DBVT broadphase's own pass, which reads every proxy's
// leaf volume: a member's proxy carries a leaf of its own that no tree holds.

#include <btBulletCollisionCommon.h>
#include <memory>
#include <vector>

namespace platform {

class CrowdBroadphase final : public btDbvtBroadphase {
public:
    explicit CrowdBroadphase(int crowdFlag) : _crowdFlag(crowdFlag) {}
    ~CrowdBroadphase() override;
    CrowdBroadphase(const CrowdBroadphase &) = delete;
    CrowdBroadphase &operator=(const CrowdBroadphase &) = delete;

    btBroadphaseProxy *createProxy(const btVector3 &aabbMin, const btVector3 &aabbMax, int shapeType, void *userPtr,
                                   int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher *dispatcher) override;
    void destroyProxy(btBroadphaseProxy *proxy, btDispatcher *dispatcher) override;
    void setAabb(btBroadphaseProxy *proxy, const btVector3 &aabbMin, const btVector3 &aabbMax,
                 btDispatcher *dispatcher) override;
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

private:
    struct CrowdProxy : btDbvtProxy {
        CrowdProxy() : btDbvtProxy(btVector3(0, 0, 0), btVector3(0, 0, 0), nullptr, 0, 0) {}
        btDbvtNode node{};
        int slot = -1;
    };

    bool IsCrowd(const void *userPtr) const;

    int _crowdFlag;
    std::vector<CrowdProxy *> _members;
    // Every proxy ever made, reused by later members: spawning a crowd allocates nothing once warm.
    std::vector<std::unique_ptr<CrowdProxy>> _proxies;
    std::vector<CrowdProxy *> _free;
    btAlignedObjectArray<const btDbvtNode *> _stack;
};

} // namespace platform
