#pragma once
// The meshes on the GPU, each behind a MeshId. The standard shapes are made first, so their ids are fixed.

#include "platform/gl/GlObjects.h"
#include "platform/gl/InstanceBatcher.h"
#include "platform/gl/MeshId.h"
#include "platform/gl/MeshShapes.h"
#include "platform/gl/VertexLayout.h"

#include <array>
#include <span>
#include <vector>

namespace platform {

// The per-instance attributes every mesh's vertex array takes from the instance buffer.
extern const VertexLayout kInstanceLayout;

struct GpuMesh {
    GlVertexArray vertexArray; // mesh attributes and indices; the instance attributes are pointed per draw
    GlBuffer vertices;
    GlBuffer indices;
    GLsizei indexCount = 0;
};

class MeshRegistry {
public:
    explicit MeshRegistry(const GlFunctions &gl);
    MeshRegistry(MeshRegistry &&) noexcept = default;
    MeshRegistry &operator=(MeshRegistry &&) noexcept = default;

    // An empty mesh is refused: none comes back, with a log line. `coarse` and `tiny`, where not empty, are
    // drawn instead wherever the mesh looks small on screen (see DetailRule).
    MeshId Add(const MeshData &mesh, const MeshData &coarse = {}, const MeshData &tiny = {});
    // The level asked for, or the finest one the mesh has below it.
    const GpuMesh *Find(MeshId id, std::uint8_t detail = 0) const;
    std::span<const MeshBounds> Bounds() const { return _bounds; }

private:
    const GlFunctions *_gl;
    GpuMesh Upload(const MeshData &mesh) const;

    std::vector<std::array<GpuMesh, kDetailLevels>> _meshes; // empty names where a mesh lacks a level
    std::vector<MeshBounds> _bounds;
};

} // namespace platform
