/*
 * Builds triangle meshes on the CPU from formulas. A Make function hands a surface function to
 * AddGrid, adds flat caps with AddDisc where it needs them (the box writes its faces directly) and
 * pays no heed to triangle direction. OrderTriangles has to run last: it merges equal vertices,
 * removes triangles without area and turns the rest to face outward, which the renderer's
 * back-face culling depends on. Grids and discs append to the mesh, so a shape can be put together
 * from several before that last step.
 */
#include "platform/gl/MeshShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <map>

namespace platform {
namespace {

constexpr float kTau = glm::two_pi<float>();

// Returns the new vertex's index. The normal may have any length but zero, which cannot be
// normalised; the colour keeps its default, so the mesh takes the item's colour.
std::uint32_t AddVertex(MeshData &mesh, glm::vec3 position, glm::vec3 normal) {
    mesh.vertices.push_back({position, glm::normalize(normal)});
    return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
}

void AddTriangle(MeshData &mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// Quad a-b-c-d around its edge; the winding is settled later by OrderTriangles.
void AddQuad(MeshData &mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    AddTriangle(mesh, a, b, c);
    AddTriangle(mesh, a, c, d);
}

// Compacts the index list in place: `kept` is at most `i`, so a write lands on a slot already
// read. Vertices left without a triangle stay in the list.
void DropDegenerateTriangles(MeshData &mesh) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const glm::vec3 a = mesh.vertices[mesh.indices[i]].position;
        const glm::vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
        const glm::vec3 c = mesh.vertices[mesh.indices[i + 2]].position;
        // The cross product's length is twice the triangle's area. Legs of 0.001 at a right angle
        // give 1e-6 and stay; legs of 0.00003 give 9e-10 and are dropped, so a very small mesh
        // loses real triangles too.
        if (glm::length(glm::cross(b - a, c - a)) <= 1e-9f)
            continue;
        for (std::size_t k = 0; k < 3; ++k)
            mesh.indices[kept + k] = mesh.indices[i + k];
        kept += 3;
    }
    mesh.indices.resize(kept);
}

// Grids repeat their seam column and collapse whole rows into a pole; sharing those vertices saves a third of a
// sphere's, and vertices are what a software rasteriser pays for most. Corners with different normals stay apart.
void WeldVertices(MeshData &mesh) {
    // Values are compared on a grid of 0.00001, since the seam's angle of 2π gives a sine near
    // 1.7e-7 where the first column has 0; times 1e5, both round to 0. Colour is not in the key,
    // so vertices that differ in colour alone would merge.
    auto key = [](const MeshVertex &vertex) {
        constexpr float kGrid = 1e5f;
        std::array<long, 6> quantised{};
        for (int i = 0; i < 3; ++i) {
            quantised[static_cast<std::size_t>(i)] = std::lround(vertex.position[i] * kGrid);
            quantised[static_cast<std::size_t>(i + 3)] = std::lround(vertex.normal[i] * kGrid);
        }
        return quantised;
    };
    std::map<std::array<long, 6>, std::uint32_t> kept;
    std::vector<MeshVertex> welded;
    std::vector<std::uint32_t> remap(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        // The index offered is the slot push_back fills next; for a known key it is ignored and
        // `at` leads to the first vertex of that kind.
        const auto [at, added] = kept.try_emplace(key(mesh.vertices[i]), static_cast<std::uint32_t>(welded.size()));
        if (added)
            welded.push_back(mesh.vertices[i]);
        remap[i] = at->second;
    }
    for (std::uint32_t &index : mesh.indices)
        index = remap[index];
    mesh.vertices = std::move(welded);
}

// Screen winding for a front face, in a left-handed world, makes cross(b - a, c - a) point away from the
// outward normal; ordering every triangle here keeps each generator free of winding bookkeeping.
void OrderTriangles(MeshData &mesh) {
    WeldVertices(mesh);
    // Grids that close at a pole or a tip make zero-area triangles there.
    DropDegenerateTriangles(mesh);
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const MeshVertex &a = mesh.vertices[mesh.indices[i]];
        const MeshVertex &b = mesh.vertices[mesh.indices[i + 1]];
        const MeshVertex &c = mesh.vertices[mesh.indices[i + 2]];
        // For a box's +y face, a to b runs along z and a to c along z + x, so the cross product is
        // +y, the same way as the normals, and b and c swap. The -y face gives +y too, against its
        // normals, and stays.
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        const glm::vec3 outward = a.normal + b.normal + c.normal;
        if (glm::dot(face, outward) > 0.0f)
            std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
    }
}

// A grid of (columns + 1) x (rows + 1) vertices from a surface function, stitched into quads.
template <typename Surface> void AddGrid(MeshData &mesh, int columns, int rows, Surface surface) {
    // Counting from the vertices already there lets a grid follow other parts in one mesh. Both
    // counts must be at least 1, as uv divides by them.
    const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    for (int row = 0; row <= rows; ++row)
        for (int column = 0; column <= columns; ++column) {
            const glm::vec2 uv(static_cast<float>(column) / static_cast<float>(columns),
                               static_cast<float>(row) / static_cast<float>(rows));
            glm::vec3 position;
            glm::vec3 normal;
            surface(uv, position, normal);
            AddVertex(mesh, position, normal);
        }
    // With 16 columns a row holds 17 vertices: the quad at row 2, column 3 starts at 2 * 17 + 3 =
    // 37 and joins 37, 38, 55 and 54.
    const auto stride = static_cast<std::uint32_t>(columns + 1);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const std::uint32_t a =
                first + static_cast<std::uint32_t>(row) * stride + static_cast<std::uint32_t>(column);
            AddQuad(mesh, a, a + 1, a + 1 + stride, a + stride);
        }
}

// A flat disc at height y facing `facing` (+1 up, -1 down).
void AddDisc(MeshData &mesh, float radius, float y, float facing, int segments) {
    // The disc brings its own rim vertices: a side wall's rim has other normals, and the edge
    // between them must stay sharp.
    const std::uint32_t centre = AddVertex(mesh, {0.0f, y, 0.0f}, {0.0f, facing, 0.0f});
    for (int i = 0; i <= segments; ++i) {
        const float angle = kTau * static_cast<float>(i) / static_cast<float>(segments);
        const glm::vec2 around(std::cos(angle), std::sin(angle));
        AddVertex(mesh, {radius * around.x, y, radius * around.y}, {0.0f, facing, 0.0f});
    }
    for (int i = 0; i < segments; ++i)
        AddTriangle(mesh, centre, centre + 1 + static_cast<std::uint32_t>(i),
                    centre + 2 + static_cast<std::uint32_t>(i));
}

} // namespace

MeshData MakeBox(glm::vec3 size) {
    MeshData mesh;
    const glm::vec3 half = 0.5f * size;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 normal(0.0f);
            normal[axis] = side;
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
            for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
                glm::vec3 position = normal * half;
                position[u] = corner.x * half[u];
                position[v] = corner.y * half[v];
                AddVertex(mesh, position, normal);
            }
            AddQuad(mesh, first, first + 1, first + 2, first + 3);
        }
    OrderTriangles(mesh);
    return mesh;
}

// The top and bottom rows shrink to a point, so one triangle of each quad there has no area: 16
// segments and 12 rings give 384 triangles, of which OrderTriangles drops 32.
MeshData MakeSphere(float radius, int segments, int rings) {
    MeshData mesh;
    AddGrid(mesh, segments, rings, [radius](glm::vec2 uv, glm::vec3 &position, glm::vec3 &normal) {
        const float around = kTau * uv.x;
        const float fromTop = glm::pi<float>() * uv.y;
        normal = {std::sin(fromTop) * std::cos(around), std::cos(fromTop), std::sin(fromTop) * std::sin(around)};
        position = radius * normal;
    });
    OrderTriangles(mesh);
    return mesh;
}

MeshData MakeCapsule(float radius, float height, int segments, int capRings) {
    MeshData mesh;
    // A height below 2 * radius leaves no straight part, and the shape becomes a sphere of that
    // radius.
    const float halfStraight = std::max(0.0f, 0.5f * height - radius);
    // Rows 0..capRings sweep the top cap down to the equator, the next rows mirror it below the straight part.
    const int rows = 2 * capRings + 1;
    AddGrid(mesh, segments, rows, [&](glm::vec2 uv, glm::vec3 &position, glm::vec3 &normal) {
        // With 4 cap rings there are 9 rows of quads. Row 4 ends the top cap at the equator, row 5
        // starts the bottom cap at the same angle (step 4 of 4) but lower down, and row 9 reaches
        // 8 / 4 = 2 quarter turns, the bottom pole. Rounding recovers the row, since dividing and
        // multiplying back can land just below a whole number.
        const int row = static_cast<int>(std::lround(uv.y * static_cast<float>(rows)));
        const bool top = row <= capRings;
        const float capStep = static_cast<float>(top ? row : row - 1) / static_cast<float>(capRings);
        const float fromTop = 0.5f * glm::pi<float>() * capStep;
        const float around = kTau * uv.x;
        normal = {std::sin(fromTop) * std::cos(around), std::cos(fromTop), std::sin(fromTop) * std::sin(around)};
        position = radius * normal + glm::vec3(0.0f, top ? halfStraight : -halfStraight, 0.0f);
    });
    OrderTriangles(mesh);
    return mesh;
}

MeshData MakeCylinder(float radius, float height, int segments) {
    MeshData mesh;
    const float half = 0.5f * height;
    AddGrid(mesh, segments, 1, [&](glm::vec2 uv, glm::vec3 &position, glm::vec3 &normal) {
        const float around = kTau * uv.x;
        normal = {std::cos(around), 0.0f, std::sin(around)};
        position = radius * normal + glm::vec3(0.0f, half - height * uv.y, 0.0f);
    });
    AddDisc(mesh, radius, half, 1.0f, segments);
    AddDisc(mesh, radius, -half, -1.0f, segments);
    OrderTriangles(mesh);
    return mesh;
}

MeshData MakeCone(float radius, float height, int segments) {
    MeshData mesh;
    const float half = 0.5f * height;
    // The side normal leans up by the slope; the tip row shares each column's normal so shading stays smooth.
    AddGrid(mesh, segments, 1, [&](glm::vec2 uv, glm::vec3 &position, glm::vec3 &normal) {
        const float around = kTau * uv.x;
        const glm::vec3 outward(std::cos(around), 0.0f, std::sin(around));
        // Height outward and radius upward is perpendicular to the slope from tip to rim. Radius
        // 0.5 and height 1 give about 0.89 outward and 0.45 up.
        normal = glm::normalize(height * outward + glm::vec3(0.0f, radius, 0.0f));
        position = uv.y < 0.5f ? glm::vec3(0.0f, half, 0.0f) : radius * outward + glm::vec3(0.0f, -half, 0.0f);
    });
    AddDisc(mesh, radius, -half, -1.0f, segments);
    OrderTriangles(mesh);
    return mesh;
}

MeshData MakePlane(glm::vec2 size) {
    MeshData mesh;
    AddGrid(mesh, 1, 1, [size](glm::vec2 uv, glm::vec3 &position, glm::vec3 &normal) {
        normal = {0.0f, 1.0f, 0.0f};
        position = {(uv.x - 0.5f) * size.x, 0.0f, (uv.y - 0.5f) * size.y};
    });
    OrderTriangles(mesh);
    return mesh;
}

MeshData MakeQuad(glm::vec2 size) {
    MeshData mesh;
    AddGrid(mesh, 1, 1, [size](glm::vec2 uv, glm::vec3 &position, glm::vec3 &normal) {
        normal = {0.0f, 0.0f, -1.0f};
        position = {(uv.x - 0.5f) * size.x, (uv.y - 0.5f) * size.y, 0.0f};
    });
    OrderTriangles(mesh);
    return mesh;
}

// The surface closes both ways, so the last column and the last row repeat the first and get
// welded. The outer edge lies at ringRadius + tubeRadius, 0.65 by default.
MeshData MakeTorus(float ringRadius, float tubeRadius, int ringSegments, int tubeSegments) {
    MeshData mesh;
    AddGrid(mesh, ringSegments, tubeSegments, [&](glm::vec2 uv, glm::vec3 &position, glm::vec3 &normal) {
        const float around = kTau * uv.x;
        const float tube = kTau * uv.y;
        const glm::vec3 outward(std::cos(around), 0.0f, std::sin(around));
        normal = std::cos(tube) * outward + glm::vec3(0.0f, std::sin(tube), 0.0f);
        position = ringRadius * outward + tubeRadius * normal;
    });
    OrderTriangles(mesh);
    return mesh;
}

} // namespace platform
