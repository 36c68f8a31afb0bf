#pragma once
// Turns the frame's mesh items into per-instance data grouped by mesh, so each mesh is one instanced draw
// however many items use it. Items outside the view are dropped; opaque batches of small-looking things come first
// (a crowd stands in front of the ground it covers, which then fails the depth test there instead of being shaded
// twice); see-through items come last, farthest first.
// CPU only: the renderer uploads Instances() and draws Batches().

#include "platform/gl/DetailBudget.h"
#include "platform/gl/FrameDescription.h"
#include "platform/gl/Frustum.h"

#include <array>
#include <cstdint>
#include <glm/gtc/type_precision.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

namespace platform {

// Kept small, because the vertex stage fetches it again for every vertex: the model's affine part as three rows
// (a model matrix's last row is always 0 0 0 1), colour and emissive in bytes (the frame has 8 bits a channel).
struct InstanceData {
    glm::vec4 modelRows[3];
    glm::u8vec4 colour;
    glm::u8vec4 emissive; // w: 255 for unlit
};

struct MeshBatch {
    MeshId mesh;
    std::uint32_t firstInstance = 0;
    std::uint32_t instanceCount = 0;
    bool transparent = false;
    std::uint8_t detail = 0;    // 0 full, 1 coarse, 2 tiny
    float largestPixels = 0.0f; // opaque: the biggest bounding radius on screen among its instances
};

class InstanceBatcher {
public:
    // `bounds[i]` belongs to the mesh with id i + 1; items naming any other id are skipped (and logged once).
    void Build(std::span<const MeshItem> items, std::span<const MeshBounds> bounds, const Frustum &frustum,
               glm::vec3 cameraPosition, const DetailRule &detail = {});

    std::span<const InstanceData> Instances() const { return _instances; }
    std::span<const MeshBatch> Batches() const { return _batches; }
    int CulledCount() const { return _culled; }
    // How much the detail sizes grew to keep this frame within its triangle budget: 1 when they did not.
    float DetailScale() const { return _budget.Scale(); }

private:
    struct Visible {
        std::uint32_t item;
        std::uint32_t meshIndex;
        float pixels; // bounding radius on screen
        float distanceSquared;
        bool transparent;
        std::uint32_t leastDetail; // the item's own, where its mesh has that level
    };
    struct Placed {
        float distanceSquared;
        std::uint32_t item;
        std::uint32_t slot; // kDetailLevels x mesh index + level of detail
    };
    struct SeeThrough {
        float distanceSquared;
        std::uint32_t item;
        std::uint32_t slot; // kDetailLevels x mesh index + level of detail
    };

    std::vector<Visible> _visible;
    std::vector<DetailCandidate> _candidates;
    std::vector<Placed> _opaque;
    std::vector<SeeThrough> _seeThrough;
    std::vector<std::uint32_t> _countPerSlot;
    std::vector<float> _largestPerSlot;
    std::vector<InstanceData> _instances;
    std::vector<MeshBatch> _batches;
    int _culled = 0;
    DetailBudget _budget;
    bool _reportedUnknownMesh = false;
};

} // namespace platform
