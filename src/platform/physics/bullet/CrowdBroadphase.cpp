#include "platform/physics/bullet/CrowdBroadphase.h"

#include "platform/core/SpareBuffers.h"
#include "platform/physics/bullet/Prefetch.h"

namespace platform::bullet {
namespace {

struct AabbCallbackLeaves final : btDbvt::ICollide {
    btBroadphaseAabbCallback *callback = nullptr;
    void Process(const btDbvtNode *leaf) override { callback->process(static_cast<btBroadphaseProxy *>(leaf->data)); }
};

// Cells of the members' grid: at most this many per member (plus a few), never smaller than this.
constexpr std::size_t kCellsPerMember = 4;
constexpr std::size_t kExtraCells = 64;
constexpr btScalar kMinCellSize = btScalar(0.5);
// How many members ahead the sort asks for a proxy's memory.
constexpr std::size_t kAhead = 8;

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
        _proxies.push_back(std::make_unique<CrowdProxy>());
        proxy = _proxies.back().get();
        // Every proxy may be in use or come back at once: room for them now, so that neither a later creation nor
        // a removal allocates.
        if (_free.capacity() < _proxies.capacity()) {
            _free.reserve(_proxies.capacity());
            _members.reserve(_proxies.capacity());
        }
    }
    proxy->m_clientObject = userPtr;
    proxy->m_collisionFilterGroup = collisionFilterGroup;
    proxy->m_collisionFilterMask = collisionFilterMask;
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    proxy->m_uniqueId = ++m_gid;
    proxy->links[0] = proxy->links[1] = nullptr;
    // Past the stages the DBVT broadphase uses: never on its stage lists.
    proxy->stage = STAGECOUNT + 1;
    proxy->node = btDbvtNode{};
    proxy->node.volume = FattenedVolume(aabbMin, aabbMax);
    proxy->node.data = proxy;
    proxy->leaf = &proxy->node;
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
    m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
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
        // Bullet refreshes every object's box every step; one that has not changed is left to rest.
        if (absproxy->m_aabbMin == aabbMin && absproxy->m_aabbMax == aabbMax)
            return;
        btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
        return;
    }
    SetMemberAabb(absproxy, aabbMin, aabbMax);
}

void CrowdBroadphase::calculateOverlappingPairs(btDispatcher *dispatcher) {
    int found = 0;
    if (!_members.empty()) {
        SortMembers();
        // Every object of the trees is on exactly one stage list.
        for (btDbvtProxy *list : m_stageRoots)
            for (btDbvtProxy *other = list; other; other = other->links[1])
                if (_pairing.MayMeetCrowd(*static_cast<const btCollisionObject *>(other->m_clientObject)))
                    PairWithMembers(*other, found);
    }
    // As the tree pass counts its pairs: the cleanup pass that follows looks at least at this many.
    m_newpairs += found;
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

// A counting sort of the members by cell. The grid covers their bounding box with at most a few cells per member:
// a straggler far away makes the cells larger rather than the grid huge.
void CrowdBroadphase::SortMembers() {
    const std::size_t count = _members.size();
    btVector3 low = _members[0]->node.volume.Center();
    btVector3 high = low;
    _reach = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The proxies were made one by one, wherever the heap had room: their memory is asked for ahead.
        if (i + kAhead < count)
            Prefetch(&_members[i + kAhead]->node);
        const CrowdProxy *member = _members[i];
        const btVector3 centre = member->node.volume.Center();
        low.setMin(centre);
        high.setMax(centre);
        const btVector3 half = member->node.volume.Extents();
        _reach = btMax(_reach, btMax(half.x(), half.z()));
    }
    const btScalar spanX = high.x() - low.x();
    const btScalar spanZ = high.z() - low.z();
    const btScalar cells = btScalar(kCellsPerMember * count + kExtraCells);
    _cellSize = btMax(btMax(2 * _reach, kMinCellSize), btSqrt(spanX * spanZ / cells));
    _cellSize = btMax(_cellSize, btMax(spanX, spanZ) / cells);
    _minX = low.x();
    _minZ = low.z();
    _width = static_cast<int>(spanX / _cellSize) + 1;
    _depth = static_cast<int>(spanZ / _cellSize) + 1;
    _cellStart.assign(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_depth) + 1, 0);
    _cellOf.resize(count);
    _sorted.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            Prefetch(&_members[i + kAhead]->node);
        const btVector3 centre = _members[i]->node.volume.Center();
        const int x = btMin(static_cast<int>((centre.x() - _minX) / _cellSize), _width - 1);
        const int z = btMin(static_cast<int>((centre.z() - _minZ) / _cellSize), _depth - 1);
        _cellOf[i] = static_cast<std::uint32_t>(z * _width + x);
        ++_cellStart[_cellOf[i]];
    }
    std::uint32_t end = 0;
    for (std::size_t k = 0; k + 1 < _cellStart.size(); ++k) {
        end += _cellStart[k];
        _cellStart[k] = end;
    }
    _cellStart.back() = static_cast<std::uint32_t>(count);
    for (std::size_t i = count; i-- > 0;)
        _sorted[--_cellStart[_cellOf[i]]] = _members[i];
}

void CrowdBroadphase::PairWithMembers(btDbvtProxy &other, int &found) {
    const btDbvtVolume &volume = other.leaf->volume;
    // Members are filed by their centre: a member reaching into the volume has its centre within _reach of it.
    const btScalar x0 = (volume.Mins().x() - _reach - _minX) / _cellSize;
    const btScalar x1 = (volume.Maxs().x() + _reach - _minX) / _cellSize;
    const btScalar z0 = (volume.Mins().z() - _reach - _minZ) / _cellSize;
    const btScalar z1 = (volume.Maxs().z() + _reach - _minZ) / _cellSize;
    // Written so that NaN volumes look up nothing.
    if (!(x1 >= 0) || !(z1 >= 0) || !(x0 < btScalar(_width)) || !(z0 < btScalar(_depth)))
        return;
    const int firstX = btMax(static_cast<int>(x0), 0);
    const int lastX = btMin(static_cast<int>(x1), _width - 1);
    const int firstZ = btMax(static_cast<int>(z0), 0);
    const int lastZ = btMin(static_cast<int>(z1), _depth - 1);
    for (int z = firstZ; z <= lastZ; ++z) {
        const std::uint32_t begin = _cellStart[static_cast<std::size_t>(z * _width + firstX)];
        const std::uint32_t end = _cellStart[static_cast<std::size_t>(z * _width + lastX + 1)];
        for (std::uint32_t k = begin; k < end; ++k) {
            CrowdProxy *member = _sorted[k];
            if (!Intersect(member->node.volume, volume))
                continue;
            m_paircache->addOverlappingPair(member, &other);
            ++found;
        }
    }
}

void CrowdBroadphase::rayTest(const btVector3 &rayFrom, const btVector3 &rayTo, btBroadphaseRayCallback &rayCallback,
                              const btVector3 &aabbMin, const btVector3 &aabbMax) {
    btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
    for (CrowdProxy *proxy : _members) {
        btScalar lambda = rayCallback.m_lambda_max;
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

void CrowdBroadphase::ReserveAhead(float share) {
    const auto ahead = [share](auto &list) { platform::ReserveShareAhead(list, share); };
    ahead(_cellStart);
    ahead(_cellOf);
    ahead(_sorted);
    ahead(_members);
    ahead(_proxies);
    ahead(_free);
}

} // namespace platform::bullet
