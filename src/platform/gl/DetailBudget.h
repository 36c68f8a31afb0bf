#pragma once
// Which level of detail each thing on screen draws, from how big it looks and the frame's triangle budget
// (DetailSettings). Kept from frame to frame, so detail comes back only once the frame is well within its budget.

#include "platform/gl/FrameDescription.h"

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <span>

namespace platform {

// A mesh can come in three levels of detail: full, coarse and tiny.
inline constexpr std::size_t kDetailLevels = 3;

// A mesh's bounding sphere in its own space, which levels of detail it has and their triangles.
struct MeshBounds {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
    std::array<bool, kDetailLevels> hasLevel{true, false, false};
    std::array<int, kDetailLevels> triangles{0, 0, 0};
};

// Items whose bounding sphere looks smaller on screen (radius in pixels) than the sizes of `settings` use the coarse
// or the tiny mesh, or the finest one they have above that; with a triangle budget the sizes grow with the crowd
// (DetailSettings).
struct DetailRule {
    glm::vec3 cameraForward{0.0f, 0.0f, 1.0f};
    float pixelsPerUnitAtUnitDepth = 0.0f; // 0: always the full mesh
    DetailSettings settings;
};

// One thing in view: how big it looks and the levels it has.
struct DetailCandidate {
    float pixels = 0.0f; // bounding radius on screen
    const MeshBounds *levels = nullptr;
    std::uint32_t leastDetail = 0; // drawn at this level or a plainer one whatever its size, where it has that level
};

class DetailBudget {
public:
    // Grows the detail sizes as far as the candidates need to fit the budget (or gives detail back); returns how
    // much they grew, 1 when they did not.
    float Choose(std::span<const DetailCandidate> candidates, const DetailRule &rule);
    float Scale() const;
    // The level a candidate draws at sizes grown by `scale`.
    static std::uint32_t Level(const MeshBounds &levels, float pixels, float scale, const DetailSettings &settings);

private:
    int _step = 0;
};

} // namespace platform
