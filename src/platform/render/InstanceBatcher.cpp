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
                            glm::vec3 cameraPosition) {
    _opaqueItems.clear();
    _seeThrough.clear();
    _batches.clear();
    _countPerMesh.assign(bounds.size(), 0);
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
        const float stretch = std::sqrt(std::max({glm::dot(glm::vec3(item.model[0]), glm::vec3(item.model[0])),
                                                  glm::dot(glm::vec3(item.model[1]), glm::vec3(item.model[1])),
                                                  glm::dot(glm::vec3(item.model[2]), glm::vec3(item.model[2]))}));
        if (!frustum.MayShow(centre, local.radius * stretch)) {
            ++_culled;
            continue;
        }
        if (item.colour.a < 1.0f) {
            const glm::vec3 away = centre - cameraPosition;
            _seeThrough.push_back({glm::dot(away, away), i});
        } else {
            _opaqueItems.push_back(i);
            ++_countPerMesh[item.mesh.value - 1];
        }
    }

    // Counting sort by mesh: every mesh's instances end up side by side in one pass.
    _instances.resize(_opaqueItems.size() + _seeThrough.size());
    std::uint32_t next = 0;
    for (std::uint32_t mesh = 0; mesh < _countPerMesh.size(); ++mesh) {
        const std::uint32_t count = _countPerMesh[mesh];
        if (count == 0)
            continue;
        _batches.push_back({MeshId{mesh + 1}, next, count, false});
        _countPerMesh[mesh] = next; // from here on: where this mesh's next instance goes
        next += count;
    }
    for (std::uint32_t index : _opaqueItems) {
        const MeshItem &item = items[index];
        _instances[_countPerMesh[item.mesh.value - 1]++] = ToInstance(item);
    }

    std::sort(_seeThrough.begin(), _seeThrough.end(),
              [](const SeeThrough &a, const SeeThrough &b) { return a.distanceSquared > b.distanceSquared; });
    for (const SeeThrough &entry : _seeThrough) {
        const MeshItem &item = items[entry.item];
        if (_batches.empty() || !_batches.back().transparent || _batches.back().mesh != item.mesh)
            _batches.push_back({item.mesh, next, 0, true});
        ++_batches.back().instanceCount;
        _instances[next++] = ToInstance(item);
    }
}

} // namespace platform
