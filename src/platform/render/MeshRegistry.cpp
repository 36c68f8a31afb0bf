/*
 * Uploads meshes to GL buffers and hands out ids for them. Each accepted mesh adds one entry to
 * the GPU list and one to the bounds list, so the same index serves both and the id is that index
 * plus one. The constructor already uploads the standard meshes, so it needs a current GL context,
 * and the GL function table must outlive the registry.
 */
#include "platform/render/MeshRegistry.h"

#include "platform/core/Log.h"
#include "platform/render/Shaders.h"

#include <algorithm>
#include <cstddef>
#include <glm/geometric.hpp>

namespace platform {
namespace {

// Needs at least one vertex, which Add checks first. The sphere is centred on the bounding box and
// reaches the farthest vertex, so it encloses the mesh but need not be the smallest such sphere.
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

MeshRegistry::MeshRegistry(const GlFunctions &gl) : _gl(&gl) {
    // The order here fixes the ids: the box becomes 1, the sphere 2, and so on to the torus at 8.
    const MeshData standard[kStandardMeshCount] = {MakeBox(),  MakeSphere(), MakeCapsule(), MakeCylinder(),
                                                   MakeCone(), MakePlane(),  MakeQuad(),    MakeTorus()};
    for (const MeshData &mesh : standard)
        Add(mesh);
}

MeshId MeshRegistry::Add(const MeshData &mesh) {
    if (mesh.vertices.empty() || mesh.indices.empty()) {
        Log::Warning("render", "refused an empty mesh; items naming it draw nothing");
        return {};
    }
    const GlFunctions &gl = *_gl;
    GpuMesh gpu{MakeGlVertexArray(gl), MakeGlBuffer(gl), MakeGlBuffer(gl), static_cast<GLsizei>(mesh.indices.size())};
    gl.BindVertexArray(gpu.vertexArray.Name());
    gl.BindBuffer(GL_ARRAY_BUFFER, gpu.vertices.Name());
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                  mesh.vertices.data(), GL_STATIC_DRAW);
    // The vertex array records this binding, so it must be bound already and the index buffer must
    // stay bound until it is released.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.Name());
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                  mesh.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    gl.EnableVertexAttribArray(kPositionAttribute);
    gl.VertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void *>(offsetof(MeshVertex, position)));
    gl.EnableVertexAttribArray(kNormalAttribute);
    gl.VertexAttribPointer(kNormalAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void *>(offsetof(MeshVertex, normal)));
    gl.EnableVertexAttribArray(kUvAttribute);
    gl.VertexAttribPointer(kUvAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void *>(offsetof(MeshVertex, uv)));
    // These attributes advance once per instance instead of once per vertex. They get no pointer
    // here, since the data is not part of the mesh. The loop relies on their locations being
    // consecutive.
    for (GLuint location = kModelAttribute; location <= kEmissiveAttribute; ++location) {
        gl.EnableVertexAttribArray(location);
        gl.VertexAttribDivisor(location, 1);
    }
    gl.BindVertexArray(0);
    _meshes.push_back(std::move(gpu));
    _bounds.push_back(BoundsOf(mesh));
    return MeshId{static_cast<std::uint32_t>(_meshes.size())};
}

// The pointer leads into a vector, so a later Add may invalidate it; keep the id instead.
const GpuMesh *MeshRegistry::Find(MeshId id) const {
    if (id.IsNone() || id.value > _meshes.size())
        return nullptr;
    return &_meshes[id.value - 1];
}

} // namespace platform
