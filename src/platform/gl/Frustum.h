#pragma once
// The six planes of a camera's view volume, for throwing away what cannot be seen before it reaches the GPU.

#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace platform {

class Frustum {
public:
    // From a projection × view matrix with clip depth -w..w.
    explicit Frustum(const glm::mat4 &viewProjection);
    // False only when the sphere lies wholly outside one plane.
    bool MayShow(glm::vec3 centre, float radius) const;

private:
    std::array<glm::vec4, 6> _planes; // xyz: unit normal pointing inside, w: offset
};

} // namespace platform
