/*
 * Sorts a frame's mesh items into instances that lie side by side for each batch. Build first
 * culls and measures the items, then lets the detail budget see all that remain before any level
 * is chosen, as its scale depends on them together. Opaque items are grouped by slot, a mesh and
 * level in one number, and see-through ones follow in strict order of distance. The work lists are
 * members, so their memory is reused from frame to frame.
 */
#include "platform/gl/InstanceBatcher.h"

#include "platform/core/Log.h"
#include "platform/gl/UiBatcher.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <string>

namespace platform {
namespace {

// glm stores columns, so after the transpose the first three entries are the matrix's rows, and
// the constant fourth is left out.
InstanceData ToInstance(const MeshItem &item) {
    const glm::mat4 rows = glm::transpose(item.model);
    return {
        {rows[0], rows[1], rows[2]}, ToBytes(item.colour), ToBytes(glm::vec4(item.emissive, item.unlit ? 1.0f : 0.0f))};
}

constexpr auto kLevels = static_cast<std::uint32_t>(kDetailLevels);

// The plainest level the mesh has at or finer than `wanted`.
std::uint32_t PlainestOf(const MeshBounds &levels, std::uint8_t wanted) {
    // A wish beyond the last level is clamped, then steps towards finer ones: wanting 2 of a mesh
    // that has just 0 and 1 gives 1. Level 0 is taken as present.
    std::uint32_t level = std::min<std::uint32_t>(wanted, kLevels - 1);
    while (level > 0 && !levels.hasLevel[level])
        --level;
    return level;
}

} // namespace

void InstanceBatcher::Build(std::span<const MeshItem> items, std::span<const MeshBounds> bounds, const Frustum &frustum,
                            glm::vec3 cameraPosition, const DetailRule &detail) {
    _visible.clear();
    _opaque.clear();
    _seeThrough.clear();
    _batches.clear();
    _countPerSlot.assign(kDetailLevels * bounds.size(), 0);
    _largestPerSlot.assign(kDetailLevels * bounds.size(), 0.0f);
    _culled = 0;

    for (std::uint32_t i = 0; i < items.size(); ++i) {
        const MeshItem &item = items[i];
        // Items naming no mesh are passed over silently; an unknown id is logged once in the
        // batcher's lifetime, not every frame.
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
        // The longest column is the largest axis scale of a model made of rotation and scale, so
        // the sphere still encloses the body: scales 1, 3 and 2 turn a radius of 0.5 into 1.5.
        const float stretch = std::sqrt(std::max({glm::dot(glm::vec3(item.model[0]), glm::vec3(item.model[0])),
                                                  glm::dot(glm::vec3(item.model[1]), glm::vec3(item.model[1])),
                                                  glm::dot(glm::vec3(item.model[2]), glm::vec3(item.model[2]))}));
        const float radius = local.radius * stretch;
        if (!frustum.MayShow(centre, radius)) {
            ++_culled;
            continue;
        }
        const glm::vec3 away = centre - cameraPosition;
        // Depth along the view direction, not distance, is what sets the size on screen: radius
        // 0.5 at depth 10 with 1000 pixels per unit gives 50 pixels.
        const float depth = glm::dot(away, detail.cameraForward);
        // Reaching into the near plane, or with no pixel scale: as big as anything gets.
        const float pixels = depth > 0.0f && detail.pixelsPerUnitAtUnitDepth > 0.0f
                                 ? radius * detail.pixelsPerUnitAtUnitDepth / depth
                                 : std::numeric_limits<float>::infinity();
        _visible.push_back({i, item.mesh.value - 1, pixels, glm::dot(away, away), item.colour.a < 1.0f,
                            PlainestOf(local, item.leastDetail)});
    }

    _candidates.clear();
    for (const Visible &visible : _visible)
        _candidates.push_back({visible.pixels, &bounds[visible.meshIndex], visible.leastDetail});
    const float scale = _budget.Choose(_candidates, detail);
    for (const Visible &visible : _visible) {
        // A higher level is plainer, so max lets an item ask for less detail than its size would
        // get, but not for more. With three levels, mesh index 4 at level 2 is slot 14, and
        // dividing by 3 gives both back.
        const std::uint32_t slot =
            kLevels * visible.meshIndex +
            std::max(visible.leastDetail,
                     DetailBudget::Level(bounds[visible.meshIndex], visible.pixels, scale, detail.settings));
        if (visible.transparent) {
            _seeThrough.push_back({visible.distanceSquared, visible.item, slot});
        } else {
            _opaque.push_back({visible.distanceSquared, visible.item, slot});
            ++_countPerSlot[slot];
            _largestPerSlot[slot] = std::max(_largestPerSlot[slot], visible.pixels);
        }
    }

    // Nearest first, so what stands behind fails the depth test before it is shaded; the counting sort below keeps
    // that order within each mesh.
    std::sort(_opaque.begin(), _opaque.end(),
              [](const Placed &a, const Placed &b) { return a.distanceSquared < b.distanceSquared; });
    // Counting sort by mesh: every mesh's instances end up side by side in one pass.
    _instances.resize(_opaque.size() + _seeThrough.size());
    // Counts become starting places: counts of 2, 0 and 3 give batches at 0 and 2, and the next
    // free place is 5. Empty slots get no batch.
    std::uint32_t next = 0;
    for (std::uint32_t slot = 0; slot < _countPerSlot.size(); ++slot) {
        const std::uint32_t count = _countPerSlot[slot];
        if (count == 0)
            continue;
        _batches.push_back({MeshId{slot / kLevels + 1}, next, count, false, static_cast<std::uint8_t>(slot % kLevels),
                            _largestPerSlot[slot]});
        _countPerSlot[slot] = next; // from here on: where this slot's next instance goes
        next += count;
    }
    // Among opaque batches the order settles no pixel but exact ties of depth; it settles how many are shaded only to
    // be covered.
    std::stable_sort(_batches.begin(), _batches.end(),
                     [](const MeshBatch &a, const MeshBatch &b) { return a.largestPixels < b.largestPixels; });
    // Taken nearest first, each item goes to its slot's next place, which keeps that order within
    // the batch.
    for (const Placed &placed : _opaque)
        _instances[_countPerSlot[placed.slot]++] = ToInstance(items[placed.item]);

    // Farthest first, because blending needs what lies behind to be drawn already.
    std::sort(_seeThrough.begin(), _seeThrough.end(),
              [](const SeeThrough &a, const SeeThrough &b) { return a.distanceSquared > b.distanceSquared; });
    for (const SeeThrough &entry : _seeThrough) {
        const MeshId mesh{entry.slot / kLevels + 1};
        const auto level = static_cast<std::uint8_t>(entry.slot % kLevels);
        // Only neighbours in the sorted order share a batch, so merging never changes the order of
        // drawing: A, A, B, A makes three batches. next carries on from the end of the opaque
        // instances.
        if (_batches.empty() || !_batches.back().transparent || _batches.back().mesh != mesh ||
            _batches.back().detail != level)
            _batches.push_back({mesh, next, 0, true, level});
        ++_batches.back().instanceCount;
        _instances[next++] = ToInstance(items[entry.item]);
    }
}

} // namespace platform
