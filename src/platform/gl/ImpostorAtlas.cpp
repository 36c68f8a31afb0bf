/*
 * Does the index arithmetic between a kind, a viewing direction, a cell and its place in the
 * texture. AddKind hands out rows; CellOf turns a direction into one of the 16 cells in a row, and
 * BakeDirection goes back from a cell to the direction it stands for. The two must use the same
 * yaw and pitch conventions, or a body would show a picture taken from another side.
 */
#include "platform/gl/ImpostorAtlas.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace platform {
namespace {

constexpr float kTurn = 6.28318530718f;

} // namespace

// At least one pixel per cell, while zero rows is allowed and makes AddKind return -1. _extents is
// sized from _rows, so _rows has to be declared before it.
ImpostorAtlas::ImpostorAtlas(int cellPixels, int rows)
    : _cellPixels(std::max(cellPixels, 1)), _rows(std::max(rows, 0)),
      _extents(static_cast<std::size_t>(_rows * kCellsPerKind), glm::vec4(-1.0f, -1.0f, 1.0f, 1.0f)) {}

int ImpostorAtlas::AddKind() {
    if (_kinds >= _rows)
        return -1;
    return _kinds++;
}

glm::ivec2 ImpostorAtlas::SizeInPixels() const {
    return {kCellsPerKind * _cellPixels, _rows * _cellPixels};
}

// For kind 2 seen from (1, 0, 0), the yaw is a quarter turn, step 2, and pitch 0 is nearest to 25
// degrees, so the cell is 2 * 16 + 0 * 8 + 2 = 34.
int ImpostorAtlas::CellOf(int kind, glm::vec3 towardViewer) const {
    const float length = glm::length(towardViewer);
    const glm::vec3 toward = length > 0.0f ? towardViewer / length : glm::vec3(0.0f, 0.0f, -1.0f);
    // Yaw 0 is a viewer on the body's -z side, where an arena's camera stands to a body that has not turned.
    // 0 - z, not -z: straight above (z = +0) must read as yaw 0, and atan2(0, -0) is a half turn.
    const float yaw = std::atan2(toward.x, 0.0f - toward.z);
    const int step = static_cast<int>(std::lround(yaw / kTurn * kImpostorYaws));
    // The step runs from -4 to 4 and % keeps the sign, so the second pass wraps it: -2 becomes 6,
    // and both -4 and 4 become 4.
    const int around = ((step % kImpostorYaws) + kImpostorYaws) % kImpostorYaws;
    const float pitch = glm::degrees(std::asin(std::clamp(toward.y, -1.0f, 1.0f)));
    int height = 0;
    for (int i = 1; i < kImpostorPitches; ++i)
        if (std::abs(pitch - kImpostorPitchDegrees[static_cast<std::size_t>(i)]) <
            std::abs(pitch - kImpostorPitchDegrees[static_cast<std::size_t>(height)]))
            height = i;
    return kind * kCellsPerKind + height * kImpostorYaws + around;
}

glm::vec3 ImpostorAtlas::BakeDirection(int cell) const {
    const int view = cell % kCellsPerKind;
    const float yaw = kTurn * static_cast<float>(view % kImpostorYaws) / kImpostorYaws;
    const float pitch = glm::radians(kImpostorPitchDegrees[static_cast<std::size_t>(view / kImpostorYaws)]);
    return {std::cos(pitch) * std::sin(yaw), std::sin(pitch), -std::cos(pitch) * std::cos(yaw)};
}

glm::ivec4 ImpostorAtlas::PixelRect(int cell) const {
    return {(cell % kCellsPerKind) * _cellPixels, (cell / kCellsPerKind) * _cellPixels, _cellPixels, _cellPixels};
}

glm::vec4 ImpostorAtlas::UvRect(int cell) const {
    const glm::vec2 size(SizeInPixels());
    const glm::ivec4 rect = PixelRect(cell);
    return {static_cast<float>(rect.x) / size.x, static_cast<float>(rect.y) / size.y,
            static_cast<float>(rect.z) / size.x, static_cast<float>(rect.w) / size.y};
}

glm::vec4 ImpostorAtlas::Extent(int cell) const {
    if (cell < 0 || static_cast<std::size_t>(cell) >= _extents.size())
        return {-1.0f, -1.0f, 1.0f, 1.0f};
    return _extents[static_cast<std::size_t>(cell)];
}

// Cells out of range are ignored, matching Extent, which answers with the whole cell for them.
void ImpostorAtlas::SetExtent(int cell, glm::vec4 extent) {
    if (cell >= 0 && static_cast<std::size_t>(cell) < _extents.size())
        _extents[static_cast<std::size_t>(cell)] = glm::clamp(extent, -1.0f, 1.0f);
}

} // namespace platform
