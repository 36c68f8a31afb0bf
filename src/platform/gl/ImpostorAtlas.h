#pragma once
// Where each baked kind's pictures sit in the impostor atlas, and which picture a viewer sees. A kind is one row of
// cells: kImpostorYaws views around the body at each of kImpostorPitches heights above its horizon. A far body is then
// a camera-facing quad showing the cell taken from nearest the way the camera sees it. CPU only: the renderer bakes
// the cells (ImpostorTarget) and draws the quads.

#include <array>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace platform {

inline constexpr int kImpostorYaws = 8;
inline constexpr int kImpostorPitches = 2;
// The bake camera's heights above the body's horizon, in degrees: a camera looking down on an arena sees far
// members from low and near ones from high.
inline constexpr std::array<float, kImpostorPitches> kImpostorPitchDegrees{25.0f, 55.0f};

class ImpostorAtlas {
public:
    ImpostorAtlas(int cellPixels, int rows);

    // The next free row for a kind, or -1 when every row is taken.
    int AddKind();
    int Kinds() const { return _kinds; }
    int CellPixels() const { return _cellPixels; }
    glm::ivec2 SizeInPixels() const;

    // The cell of `kind` seen from `towardViewer`, the way from the body's centre to the viewer in the body's own
    // space (need not be unit length): the nearest of the baked views around it and above it.
    int CellOf(int kind, glm::vec3 towardViewer) const;
    // The way from the body's centre to the camera that baked `cell`, unit length, in the body's space.
    glm::vec3 BakeDirection(int cell) const;
    // The cell's corner and size in the texture, in pixels.
    glm::ivec4 PixelRect(int cell) const;
    // The same as texture coordinates: offset in xy, size in zw.
    glm::vec4 UvRect(int cell) const;
    // The part of the cell the body covers, from -1 to 1 across it: low corner in xy, high in zw. The whole cell
    // until it is measured; a quad drawn only over that part shades no empty texels around it.
    glm::vec4 Extent(int cell) const;
    void SetExtent(int cell, glm::vec4 extent);

    static constexpr int kCellsPerKind = kImpostorYaws * kImpostorPitches;

private:
    int _cellPixels;
    int _rows;
    int _kinds = 0;
    std::vector<glm::vec4> _extents;
};

} // namespace platform
