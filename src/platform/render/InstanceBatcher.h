#pragma once
// Turns the frame's mesh items into per-instance data grouped by mesh, so each mesh is one instanced draw
// however many items use it. Items outside the view are dropped; see-through items come last, farthest first.
// CPU only: the renderer uploads Instances() and draws Batches().

#include "platform/render/FrameDescription.h"
#include "platform/render/Frustum.h"

#include <cstdint>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

namespace platform {

// A mesh's bounding sphere in its own space.
struct MeshBounds {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};

struct InstanceData {
    glm::vec4 model[4];
    glm::vec4 colour;
    glm::vec4 emissive; // w: 1 for unlit
};

struct MeshBatch {
    MeshId mesh;
    std::uint32_t firstInstance = 0;
    std::uint32_t instanceCount = 0;
    bool transparent = false;
};

class InstanceBatcher {
public:
    // `bounds[i]` belongs to the mesh with id i + 1; items naming any other id are skipped (and logged once).
    void Build(std::span<const MeshItem> items, std::span<const MeshBounds> bounds, const Frustum &frustum,
               glm::vec3 cameraPosition);

    std::span<const InstanceData> Instances() const { return _instances; }
    std::span<const MeshBatch> Batches() const { return _batches; }
    int CulledCount() const { return _culled; }

private:
    struct SeeThrough {
        float distanceSquared;
        std::uint32_t item;
    };

    std::vector<std::uint32_t> _opaqueItems;
    std::vector<SeeThrough> _seeThrough;
    std::vector<std::uint32_t> _countPerMesh;
    std::vector<InstanceData> _instances;
    std::vector<MeshBatch> _batches;
    int _culled = 0;
    bool _reportedUnknownMesh = false;
};

} // namespace platform
