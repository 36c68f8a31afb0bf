#include "platform/physics/bullet/Prefetch.h"
#include "platform/physics/bullet/WorldState.h"

#include <algorithm>
#include <cmath>

namespace platform {

using namespace bullet;

// Bodies of each separated layer are pushed apart on its grid, in the order of their entries. A body taking a
// MoveToPosition has no mass in this step, so it pushes without being pushed.
void BulletPhysicsWorld::Impl::Separate() {
    queryMargin = 0.0f;
    if (grids.empty())
        return;
    for (std::size_t k = 0; k < grids.size(); ++k) {
        grids[k].Begin(layers.separate[k].cellSize);
        gridBodies[k].clear();
    }
    constexpr std::size_t kAhead = 4;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        if (i + kAhead < crowd.size() && crowd[i + kAhead].grid >= 0)
            Prefetch(crowd[i + kAhead].PoseAddress());
        const CrowdMember &m = crowd[i];
        if (m.grid < 0)
            continue;
        const btVector3 origin = m.Origin();
        // A body that has flown off to infinity or NaN is left to itself rather than spread to its neighbours.
        if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || !std::isfinite(origin.z()))
            continue;
        SeparationBody body;
        body.x = origin.x();
        body.z = origin.z();
        body.bottom = origin.y() - m.halfHeight;
        body.top = origin.y() + m.halfHeight;
        body.radius = m.radius;
        body.inverseMass = m.moving ? 0.0f : m.inverseMass;
        body.fixedX = m.fixedX;
        body.fixedZ = m.fixedZ;
        grids[m.grid].Add(body);
        gridBodies[m.grid].push_back(static_cast<int>(i));
    }
    for (std::size_t k = 0; k < grids.size(); ++k) {
        const std::vector<int> &members = gridBodies[k];
        const float moved = grids[k].Solve(
            layers.separate[k].strength, [&](std::size_t j, float x, float z) { crowd[members[j]].SetOriginXZ(x, z); });
        queryMargin = std::max(queryMargin, moved);
    }
}

} // namespace platform
