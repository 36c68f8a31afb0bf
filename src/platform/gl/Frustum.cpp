#include "platform/gl/Frustum.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace platform {

Frustum::Frustum(const glm::mat4 &viewProjection) {
    // Each plane is the last row of the matrix plus or minus one of the others (Gribb and Hartmann).
    const glm::mat4 rows = glm::transpose(viewProjection);
    const glm::vec4 w = rows[3];
    _planes = {w + rows[0], w - rows[0], w + rows[1], w - rows[1], w + rows[2], w - rows[2]};
    for (glm::vec4 &plane : _planes)
        plane /= glm::length(glm::vec3(plane));
}

bool Frustum::MayShow(glm::vec3 centre, float radius) const {
    for (const glm::vec4 &plane : _planes)
        if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius)
            return false;
    return true;
}

} // namespace platform
