/*
 * Uploads meshes to the GPU in up to three levels of detail and finds them again by id. The
 * constructor adds the standard shapes through the same Add that other meshes use. _meshes and
 * _bounds grow together, so id - 1 is the index into both. The vertex arrays hold the mesh's own
 * pointers, while the instance pointers are left to whoever draws.
 */
#include "platform/gl/MeshRegistry.h"

#include "platform/core/Log.h"
#include "platform/gl/Shaders.h"

#include <algorithm>
#include <cstddef>
#include <glm/geometric.hpp>

namespace platform {
namespace {

// The three model rows take three attribute slots in a row, starting at kModelAttribute, since one
// attribute holds at most four floats.
constexpr AttributeFormat kInstanceAttributes[] = {
    {kModelAttribute + 0, 4, GL_FLOAT, false, offsetof(InstanceData, modelRows) + 0 * sizeof(glm::vec4)},
    {kModelAttribute + 1, 4, GL_FLOAT, false, offsetof(InstanceData, modelRows) + 1 * sizeof(glm::vec4)},
    {kModelAttribute + 2, 4, GL_FLOAT, false, offsetof(InstanceData, modelRows) + 2 * sizeof(glm::vec4)},
    {kColourAttribute, 4, GL_UNSIGNED_BYTE, true, offsetof(InstanceData, colour)},
    {kEmissiveAttribute, 4, GL_UNSIGNED_BYTE, true, offsetof(InstanceData, emissive)}};

constexpr AttributeFormat kMeshAttributes[] = {
    {kPositionAttribute, 3, GL_FLOAT, false, offsetof(MeshVertex, position)},
    {kNormalAttribute, 3, GL_FLOAT, false, offsetof(MeshVertex, normal)},
    {kVertexColourAttribute, 4, GL_UNSIGNED_BYTE, true, offsetof(MeshVertex, colour)}};
constexpr VertexLayout kMeshLayout{kMeshAttributes, sizeof(MeshVertex), false};

// Needs at least one vertex, which Add checks beforehand. The centre is the middle of the box
// around the vertices and the radius reaches the farthest one: a unit cube gets about 0.866, half
// its diagonal.
MeshBounds BoundsOf(const MeshData &mesh) {
    glm::vec3 low(mesh.vertices.front().position);
    glm::vec3 high = low;
    for (const MeshVertex &vertex : mesh.vertices) {
        low = glm::min(low, vertex.position);
        high = glm::max(high, vertex.position);
    }
    MeshBounds bounds{0.5f * (low + high), 0.0f};
    for (const MeshVertex &vertex : mesh.vertices)
        bounds.radius = std::max(bounds.radius, glm::distance(bounds.centre, vertex.position));
    return bounds;
}

} // namespace

const VertexLayout kInstanceLayout{kInstanceAttributes, sizeof(InstanceData), true};

// The order of these calls gives the shapes their ids, so it must match the constants in MeshId.h:
// the box first as 1, the torus last as 8.
MeshRegistry::MeshRegistry(const GlFunctions &gl) : _gl(&gl) {
    // Round shapes come with a coarse level (three quarters of the segments: a crowd's near bodies draw it and still
    // look round) and a tiny one (six around, for what looks small); at the sizes they stand in for, the outline
    // moves by about a pixel.
    Add(MakeBox());
    Add(MakeSphere(0.5f, 16, 12), MakeSphere(0.5f, 12, 8), MakeSphere(0.5f, 6, 4));
    Add(MakeCapsule(0.5f, 2.0f, 16, 4), MakeCapsule(0.5f, 2.0f, 12, 2), MakeCapsule(0.5f, 2.0f, 6, 1));
    Add(MakeCylinder(0.5f, 2.0f, 16), MakeCylinder(0.5f, 2.0f, 12), MakeCylinder(0.5f, 2.0f, 6));
    Add(MakeCone(0.5f, 1.0f, 16), MakeCone(0.5f, 1.0f, 12), MakeCone(0.5f, 1.0f, 6));
    Add(MakePlane());
    Add(MakeQuad());
    Add(MakeTorus(0.5f, 0.15f, 24, 12), MakeTorus(0.5f, 0.15f, 16, 8), MakeTorus(0.5f, 0.15f, 8, 6));
}

// Returns the empty id when the full mesh has no vertices or no indices. The bounds come from the
// full mesh alone and serve its plainer levels too.
MeshId MeshRegistry::Add(const MeshData &mesh, const MeshData &coarse, const MeshData &tiny) {
    if (mesh.vertices.empty() || mesh.indices.empty()) {
        Log::Warning("render", "refused an empty mesh; items naming it draw nothing");
        return {};
    }
    MeshBounds bounds = BoundsOf(mesh);
    std::array<GpuMesh, kDetailLevels> &levels = _meshes.emplace_back();
    const MeshData *sources[kDetailLevels] = {&mesh, &coarse, &tiny};
    for (std::size_t level = 0; level < kDetailLevels; ++level) {
        // An empty level is not uploaded and keeps a GpuMesh without a vertex array, which is how
        // Find knows to step past it.
        bounds.hasLevel[level] = !sources[level]->vertices.empty() && !sources[level]->indices.empty();
        if (bounds.hasLevel[level]) {
            levels[level] = Upload(*sources[level]);
            bounds.triangles[level] = static_cast<int>(sources[level]->indices.size() / 3);
        }
    }
    _bounds.push_back(bounds);
    return MeshId{static_cast<std::uint32_t>(_meshes.size())};
}

GpuMesh MeshRegistry::Upload(const MeshData &mesh) const {
    const GlFunctions &gl = *_gl;
    GpuMesh gpu{MakeGlVertexArray(gl), MakeGlBuffer(gl), MakeGlBuffer(gl), static_cast<GLsizei>(mesh.indices.size())};
    gl.BindVertexArray(gpu.vertexArray.Name());
    gl.BindBuffer(GL_ARRAY_BUFFER, gpu.vertices.Name());
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                  mesh.vertices.data(), GL_STATIC_DRAW);
    // The element buffer binding is stored in the vertex array, so it must be made while that
    // array is bound and not undone before the array is unbound.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.Name());
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                  mesh.indices.data(), GL_STATIC_DRAW);
    kMeshLayout.Enable(gl);
    kMeshLayout.Point(gl);
    // Enabled but not pointed: these attributes read from a buffer of the drawer's choosing, as
    // ImpostorPass::Bake does with its single instance, so they must be pointed before a draw.
    kInstanceLayout.Enable(gl);
    gl.BindVertexArray(0);
    return gpu;
}

// Null for no id or an unknown one; otherwise the level asked for, or the nearest finer one the
// mesh has. A mesh with just its full level answers a request for 2 with level 0, which Add
// guarantees is there.
const GpuMesh *MeshRegistry::Find(MeshId id, std::uint8_t detail) const {
    if (id.IsNone() || id.value > _meshes.size())
        return nullptr;
    const std::array<GpuMesh, kDetailLevels> &levels = _meshes[id.value - 1];
    std::size_t level = std::min<std::size_t>(detail, kDetailLevels - 1);
    while (level > 0 && !levels[level].vertexArray)
        --level;
    return &levels[level];
}

} // namespace platform
