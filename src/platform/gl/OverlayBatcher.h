#pragma once
// Lines (camera-facing ribbons) and world-space UI quads as coloured quads in one vertex list: one draw call.

#include "platform/gl/FrameDescription.h"

#include <glm/gtc/type_precision.hpp>
#include <span>
#include <vector>

namespace platform {

struct OverlayVertex {
    glm::vec3 position;
    float fogWeight; // 1: fades into the fog like the world; 0: stays readable (health bars)
    glm::u8vec4 colour;
};

// What the overlay needs of the camera this frame.
struct OverlayView {
    glm::vec3 cameraPosition;
    glm::vec3 right;                // unit, world space
    glm::vec3 up;                   // unit, world space
    glm::vec3 forward;              // unit, world space
    float worldPerPixelAtUnitDepth; // 2 tan(fov / 2) / frame height
};

class OverlayBatcher {
public:
    void Build(const FrameDescription &frame, const OverlayView &view);
    std::span<const OverlayVertex> Vertices() const { return _vertices; }
    std::uint32_t QuadCount() const { return static_cast<std::uint32_t>(_vertices.size() / 4); }

private:
    void AddLine(const FrameDescription &frame, const LineItem &line, const OverlayView &view);
    void AddWorldQuad(const WorldQuad &quad, const OverlayView &view);
    void AddQuad(const glm::vec3 (&corners)[4], glm::u8vec4 colour, float fogWeight);

    std::vector<OverlayVertex> _vertices;
};

} // namespace platform
