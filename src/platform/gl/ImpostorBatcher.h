#pragma once
// Turns the frame's impostor items into one list of camera-facing quads for one instanced draw: each quad is its
// mesh's bounding sphere seen from the camera, showing the atlas cell baked from nearest the way the camera sees the
// body, tinted by the item's colour and emissive as the mesh would be. Out of view: dropped; nearest first, so the
// crowd behind fails the depth test before it is shaded. CPU only: the renderer uploads Instances().

#include "platform/gl/DetailBudget.h"
#include "platform/gl/FrameDescription.h"
#include "platform/gl/Frustum.h"
#include "platform/gl/ImpostorAtlas.h"

#include <cstdint>
#include <glm/gtc/type_precision.hpp>
#include <span>
#include <vector>

namespace platform {

struct ImpostorInstance {
    glm::vec4 centreRadius; // world
    glm::vec4 cell;         // the atlas cell: texture offset in xy, size in zw
    glm::vec4 extent;       // the part of it to draw (ImpostorAtlas::Extent)
    glm::u8vec4 colour;
    glm::u8vec4 emissive;
};

class ImpostorBatcher {
public:
    // `kinds[i]` is the atlas kind of the mesh with id i + 1 (-1: none), `bounds[i]` its bounds; items of other
    // meshes are skipped.
    void Build(std::span<const ImpostorItem> items, std::span<const int> kinds, std::span<const MeshBounds> bounds,
               const ImpostorAtlas &atlas, const Frustum &frustum, glm::vec3 cameraPosition);

    std::span<const ImpostorInstance> Instances() const { return _instances; }

private:
    struct Placed {
        float distanceSquared;
        ImpostorInstance instance;
    };
    std::vector<Placed> _placed;
    std::vector<ImpostorInstance> _instances;
};

} // namespace platform
