/*
 * Turns a list of distant bodies into sorted billboard instances. Build drops items without a
 * baked kind or outside the frustum, picks the atlas cell closest to the camera's direction, and
 * gathers the rest in _placed. After sorting by distance, the instances are copied to _instances;
 * both lists are refilled on each call.
 */
#include "platform/gl/ImpostorBatcher.h"

#include "platform/gl/UiBatcher.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace platform {

void ImpostorBatcher::Build(std::span<const ImpostorItem> items, std::span<const int> kinds,
                            std::span<const MeshBounds> bounds, const ImpostorAtlas &atlas, const Frustum &frustum,
                            glm::vec3 cameraPosition) {
    _placed.clear();
    _instances.clear();
    for (const ImpostorItem &item : items) {
        // Mesh ids count from 1, so id 1 reads entry 0. An id of 0 wraps to a huge unsigned value,
        // which fails the range checks before any lookup.
        const std::uint32_t index = item.mesh.value - 1;
        if (item.mesh.IsNone() || index >= kinds.size() || index >= bounds.size() || kinds[index] < 0)
            continue;
        const MeshBounds &local = bounds[index];
        const glm::vec3 centre = glm::vec3(item.model * glm::vec4(local.centre, 1.0f));
        const glm::mat3 shape(item.model);
        // The longest column is the largest axis scale: scaling by (1, 2, 1) doubles the radius,
        // so the sphere still encloses the stretched body.
        const float stretch = std::sqrt(
            std::max({glm::dot(shape[0], shape[0]), glm::dot(shape[1], shape[1]), glm::dot(shape[2], shape[2])}));
        const float radius = local.radius * stretch;
        if (!frustum.MayShow(centre, radius))
            continue;
        const glm::vec3 away = cameraPosition - centre;
        // The camera's way in the body's own space picks the picture; a degenerate matrix sees it as baked first.
        const float determinant = glm::determinant(shape);
        const glm::vec3 towardViewer =
            std::abs(determinant) > 1e-12f ? glm::inverse(shape) * away : glm::vec3(0.0f, 0.0f, -1.0f);
        const int cell = atlas.CellOf(kinds[index], towardViewer);
        _placed.push_back({glm::dot(away, away),
                           {glm::vec4(centre, radius), atlas.UvRect(cell), atlas.Extent(cell), ToBytes(item.colour),
                            ToBytes(glm::vec4(item.emissive, 0.0f))}});
    }
    // Nearest first; squared distances give the same order without a square root.
    std::sort(_placed.begin(), _placed.end(),
              [](const Placed &a, const Placed &b) { return a.distanceSquared < b.distanceSquared; });
    for (const Placed &placed : _placed)
        _instances.push_back(placed.instance);
}

} // namespace platform
