/*
 * Rebuilds, for a frame, one list of coloured world-space quads. Build takes the lines first and
 * the world quads after them, which is also the order they blend in. Corners come in fours, round
 * the edge, because the renderer's shared indices draw 0 1 2 and 0 2 3.
 */
#include "platform/gl/OverlayBatcher.h"

#include "platform/gl/UiBatcher.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace platform {

void OverlayBatcher::Build(const FrameDescription &frame, const OverlayView &view) {
    _vertices.clear();
    for (const LineItem &line : frame.lines)
        AddLine(frame, line, view);
    for (const WorldQuad &quad : frame.worldQuads)
        AddWorldQuad(quad, view);
}

void OverlayBatcher::AddQuad(const glm::vec3 (&corners)[4], glm::u8vec4 colour, float fogWeight) {
    for (const glm::vec3 &corner : corners)
        _vertices.push_back({corner, fogWeight, colour});
}

void OverlayBatcher::AddLine(const FrameDescription &frame, const LineItem &line, const OverlayView &view) {
    // A line whose range runs past linePoints is skipped whole: first point 8 with 4 points needs
    // 12 entries.
    if (line.pointCount < 2 || static_cast<std::size_t>(line.firstPoint) + line.pointCount > frame.linePoints.size())
        return;
    const glm::vec3 *points = frame.linePoints.data() + line.firstPoint;
    const std::uint32_t count = line.pointCount;
    // Each point's half-width offset lies across the line's direction there and across the view, so the ribbon
    // faces the camera and neighbouring segments share their edge.
    auto sideAt = [&](std::uint32_t i) {
        const glm::vec3 along = points[std::min(i + 1, count - 1)] - points[i == 0 ? 0 : i - 1];
        const glm::vec3 across = glm::cross(along, view.cameraPosition - points[i]);
        const float length = glm::length(across);
        // A line pointing at the camera, or equal neighbouring points, gives no direction across;
        // dividing would make NaN.
        const glm::vec3 side = length > 1e-6f ? across / length : view.right;
        return 0.5f * line.width * side;
    };
    const glm::u8vec4 colour = ToBytes(line.colour);
    glm::vec3 side = sideAt(0);
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const glm::vec3 nextSide = sideAt(i + 1);
        AddQuad({points[i] - side, points[i] + side, points[i + 1] + nextSide, points[i + 1] - nextSide}, colour, 1.0f);
        side = nextSide;
    }
}

void OverlayBatcher::AddWorldQuad(const WorldQuad &quad, const OverlayView &view) {
    glm::vec2 half = 0.5f * quad.size;
    if (quad.sizing == WorldQuadSizing::Pixels) {
        const float depth = glm::dot(quad.position - view.cameraPosition, view.forward);
        if (depth <= 0.0f)
            return;
        // At 0.002 world units per pixel and depth 10, a 50-pixel width becomes a half-width of 25
        // * 0.02 = 0.5.
        half *= depth * view.worldPerPixelAtUnitDepth;
    }
    const glm::vec3 right = half.x * view.right;
    const glm::vec3 up = half.y * view.up;
    const glm::vec3 low = quad.position - right - up;
    const glm::vec3 high = quad.position + right + up;
    AddQuad({low, quad.position + right - up, high, quad.position - right + up}, ToBytes(quad.colour), 0.0f);
    const float fill = std::clamp(quad.fill, 0.0f, 1.0f);
    if (fill <= 0.0f)
        return;
    // The fill grows from the low corner: a quarter of a quad 4 wide is 2 * 0.25 * 2 = 1.
    const glm::vec3 fillEnd = 2.0f * fill * right;
    AddQuad({low, low + fillEnd, low + fillEnd + 2.0f * up, low + 2.0f * up}, ToBytes(quad.fillColour), 0.0f);
}

} // namespace platform
