/*
 * Sizes and fills a line's point list, passing its storage through SpareBuffers both when it is
 * resized and when the line is destroyed.
 */
#include "platform/graphics/LineRenderer.h"

#include "platform/core/SpareBuffers.h"

#include <cstddef>

namespace platform {

GAME_REGISTER(LineRenderer) {
    c.Field("positions", &LineRenderer::positions, FieldRange{-100000.0, 100000.0});
    c.Field("width", &LineRenderer::width, kDistanceRange);
    c.Field("color", &LineRenderer::color);
}

LineRenderer::~LineRenderer() {
    SpareBuffers<Vec3>::Give(positions);
}

// A negative count gives an empty line.
void LineRenderer::SetPositionCount(int count) {
    const std::size_t size = count > 0 ? static_cast<std::size_t>(count) : 0u;
    SpareBuffers<Vec3>::Reserve(positions, size);
    positions.resize(size);
}

// An index outside the current count is ignored, so SetPositionCount has to come first.
void LineRenderer::SetPosition(int index, Vec3 position) {
    if (index >= 0 && static_cast<std::size_t>(index) < positions.size())
        positions[static_cast<std::size_t>(index)] = position;
}

} // namespace platform
