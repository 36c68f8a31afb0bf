#pragma once
// Meshes made in code. Every shape is centred on the origin, has outward unit normals and triangles that face
// the viewer when seen from outside (the renderer culls back faces). Keep segment counts multiples of 4, so the
// shapes reach their full extent along x and z.

#include <cstdint>
#include <glm/gtc/type_precision.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace platform {

struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    // rgb multiplies the colour; alpha says whose colour: kTakesItemColour takes the item's colour, emissive and
    // unlit flag (every shape made here), kOwnLitColour and kOwnUnlitColour keep rgb as it is (a baked body's eyes).
    glm::u8vec4 colour{255, 255, 255, 255};
};

inline constexpr std::uint8_t kTakesItemColour = 255;
inline constexpr std::uint8_t kOwnLitColour = 128;
inline constexpr std::uint8_t kOwnUnlitColour = 0;

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices; // three per triangle
};

MeshData MakeBox(glm::vec3 size = glm::vec3(1.0f));
MeshData MakeSphere(float radius = 0.5f, int segments = 16, int rings = 12);
// Along y like a physics capsule: `height` is the full length, caps included (never less than 2 × radius).
MeshData MakeCapsule(float radius = 0.5f, float height = 2.0f, int segments = 16, int capRings = 4);
MeshData MakeCylinder(float radius = 0.5f, float height = 2.0f, int segments = 16);
// Base at y = -height/2, tip at +height/2.
MeshData MakeCone(float radius = 0.5f, float height = 1.0f, int segments = 16);
// In the x-z plane, facing +y.
MeshData MakePlane(glm::vec2 size = glm::vec2(1.0f));
// In the x-y plane, facing -z (towards a camera that looks along +z): sprites and billboards.
MeshData MakeQuad(glm::vec2 size = glm::vec2(1.0f));
// Lying in the x-z plane around the y axis.
MeshData MakeTorus(float ringRadius = 0.5f, float tubeRadius = 0.15f, int ringSegments = 24, int tubeSegments = 12);

} // namespace platform
