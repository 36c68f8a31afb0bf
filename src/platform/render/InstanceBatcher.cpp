/*
 * Sorts a frame's visible items into one instance array and the batches that index it. A first
 * pass culls, picks fine or coarse detail and puts each item on the opaque or see-through list.
 * Opaque items are then placed by counting sort, and see-through ones follow in distance order.
 * All lists are members cleared on each Build, so their memory is reused and earlier results are
 * overwritten.
 */
#include "platform/render/InstanceBatcher.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

namespace platform {
namespace {

InstanceData ToInstance(const MeshItem &item) {
    return {{item.model[0], item.model[1], item.model[2], item.model[3]},
            item.colour,
            glm::vec4(item.emissive, item.unlit ? 1.0f : 0.0f)};
}

} // namespace

void InstanceBatcher::Build(std::span<const MeshItem> items, std::span<const MeshBounds> bounds, const Frustum &frustum,
                            glm::vec3 cameraPosition, const DetailRule &detail) {
    _opaqueItems.clear();
    _seeThrough.clear();
    _batches.clear();
    _countPerSlot.assign(2 * bounds.size(), 0);
    _culled = 0;

    for (std::uint32_t i = 0; i < items.size(); ++i) {
        const MeshItem &item = items[i];
        if (item.mesh.IsNone() || item.mesh.value > bounds.size()) {
            if (!item.mesh.IsNone() && !_reportedUnknownMesh) {
                _reportedUnknownMesh = true;
                Log::Warning("render", "a mesh item names mesh " + std::to_string(item.mesh.value) +
                                           ", which the renderer does not have; such items are skipped");
            }
            continue;
        }
        const MeshBounds &local = bounds[item.mesh.value - 1];
        const glm::vec3 centre = glm::vec3(item.model * glm::vec4(local.centre, 1.0f));
        // The longest model axis scales the radius, so an uneven scale without shear still stays
        // inside the sphere: scale (1, 2, 3) turns radius 0.5 into 1.5.
        const float stretch = std::sqrt(std::max({glm::dot(glm::vec3(item.model[0]), glm::vec3(item.model[0])),
                                                  glm::dot(glm::vec3(item.model[1]), glm::vec3(item.model[1])),
                                                  glm::dot(glm::vec3(item.model[2]), glm::vec3(item.model[2]))}));
        const float radius = local.radius * stretch;
        if (!frustum.MayShow(centre, radius)) {
            ++_culled;
            continue;
        }
        const glm::vec3 away = centre - cameraPosition;
        const float depth = glm::dot(away, detail.cameraForward);
        // Compares projected size with the limit without dividing by depth. With radius 1, 500
        // pixels per unit and a limit of 20, the coarse mesh is used beyond depth 25. Centres
        // level with or behind the camera keep the fine mesh.
        const bool coarse = local.hasCoarse && depth > 0.0f &&
                            radius * detail.pixelsPerUnitAtUnitDepth < detail.coarseBelowPixels * depth;
        // Each mesh has two neighbouring slots, fine then coarse: mesh 3 coarse is slot 5, and 5 /
        // 2 + 1 and 5 % 2 give both back below.
        const std::uint32_t slot = 2 * (item.mesh.value - 1) + (coarse ? 1u : 0u);
        if (item.colour.a < 1.0f) {
            _seeThrough.push_back({glm::dot(away, away), i, slot});
        } else {
            _opaqueItems.push_back({i, slot});
            ++_countPerSlot[slot];
        }
    }

    // Counting sort by mesh: every mesh's instances end up side by side in one pass.
    _instances.resize(_opaqueItems.size() + _seeThrough.size());
    std::uint32_t next = 0;
    for (std::uint32_t slot = 0; slot < _countPerSlot.size(); ++slot) {
        const std::uint32_t count = _countPerSlot[slot];
        if (count == 0)
            continue;
        _batches.push_back({MeshId{slot / 2 + 1}, next, count, false, slot % 2 == 1});
        // Counts of 2, 0 and 3 give batches starting at 0 and 2, and leave `next` at 5, where the
        // see-through instances begin.
        _countPerSlot[slot] = next; // from here on: where this slot's next instance goes
        next += count;
    }
    for (const Visible &visible : _opaqueItems)
        _instances[_countPerSlot[visible.slot]++] = ToInstance(items[visible.item]);

    std::sort(_seeThrough.begin(), _seeThrough.end(),
              [](const SeeThrough &a, const SeeThrough &b) { return a.distanceSquared > b.distanceSquared; });
    for (const SeeThrough &entry : _seeThrough) {
        const MeshId mesh{entry.slot / 2 + 1};
        const bool coarse = entry.slot % 2 == 1;
        // Only neighbours in the sorted order share a batch, as merging others would break the
        // blending order: meshes A, A, B, A make three batches. The transparent test keeps the
        // last opaque batch from being extended.
        if (_batches.empty() || !_batches.back().transparent || _batches.back().mesh != mesh ||
            _batches.back().coarse != coarse)
            _batches.push_back({mesh, next, 0, true, coarse});
        ++_batches.back().instanceCount;
        _instances[next++] = ToInstance(items[entry.item]);
    }
}

} // namespace platform
