#include "platform/gl/DetailBudget.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// A step grows the detail sizes by a quarter octave: fine enough that a growing crowd loses detail in small bands.
constexpr int kMaxDetailStep = 16;
// The budget must be this far from full before a step is given back, so a crowd on the edge of its budget does not
// flicker between two levels from frame to frame.
constexpr float kReturnShare = 0.85f;

float ScaleOf(int step) {
    return std::exp2(0.25f * static_cast<float>(step));
}

std::int64_t TrianglesAt(int step, std::span<const DetailCandidate> candidates, const DetailSettings &settings) {
    const float scale = ScaleOf(step);
    std::int64_t triangles = 0;
    for (const DetailCandidate &candidate : candidates)
        triangles += candidate.levels->triangles[std::max(
            candidate.leastDetail, DetailBudget::Level(*candidate.levels, candidate.pixels, scale, settings))];
    return triangles;
}

} // namespace

// A budget may draw big things coarse, but only what already looks small draws tiny: the tiny size grows no further
// than its own limit, or the coarse size as given.
std::uint32_t DetailBudget::Level(const MeshBounds &levels, float pixels, float scale, const DetailSettings &settings) {
    const float tinyLimit =
        settings.budgetTinyBelowPixels > 0.0f ? settings.budgetTinyBelowPixels : settings.coarseBelowPixels;
    const float tinyBelow = std::min(settings.tinyBelowPixels * scale, std::max(settings.tinyBelowPixels, tinyLimit));
    std::uint32_t level = pixels < tinyBelow ? 2 : pixels < settings.coarseBelowPixels * scale ? 1 : 0;
    while (level > 0 && !levels.hasLevel[level])
        --level;
    return level;
}

float DetailBudget::Choose(std::span<const DetailCandidate> candidates, const DetailRule &rule) {
    const int budget = rule.settings.triangleBudget;
    if (budget <= 0 || rule.pixelsPerUnitAtUnitDepth <= 0.0f) {
        _step = 0;
        return Scale();
    }
    // The fewest steps that keep the frame's triangles within `limit`; fewer triangles at every further step.
    auto fewestStepsWithin = [&](double limit) {
        int low = 0;
        int high = kMaxDetailStep;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (static_cast<double>(TrianglesAt(middle, candidates, rule.settings)) <= limit)
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    const int needed = fewestStepsWithin(budget);
    if (needed >= _step)
        _step = needed;
    else
        _step = std::min(_step, fewestStepsWithin(kReturnShare * budget));
    return Scale();
}

float DetailBudget::Scale() const {
    return ScaleOf(_step);
}

} // namespace platform
