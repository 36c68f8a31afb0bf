#pragma once
// Keeps a crowd of upright bodies apart in the x-z plane: each body is a circle with a vertical extent, and every
// pair whose circles overlap (and whose extents meet) is pushed apart along the line between their centres, the
// lighter one further, by `strength` times the overlap. One pass per Solve, Gauss-Seidel: a push is seen by the pairs
// after it. Pairs are found on a uniform grid rebuilt by a counting sort on every Solve, and the bodies are worked on
// in cell order; the order of the work depends only on the order bodies were added and their positions, so the same
// input gives the same output.
//
// The physics world fills one grid per separated layer after each step (Separation.cpp): Begin, Add each body, then
// Solve, which hands back only the bodies the pass moved. No allocation once the grid has held as many bodies as it
// holds now.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::bullet {

struct SeparationBody {
    float x = 0.0f;
    float z = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    float radius = 0.0f;
    // 0: not moved by the pass (it still pushes the others).
    float inverseMass = 1.0f;
    // Frozen axes keep their coordinate.
    bool fixedX = false;
    bool fixedZ = false;
};

class SeparationGrid {
public:
    // Empties the grid for bodies kept apart on cells of `cellSize` (> 0).
    void Begin(float cellSize);
    // A body's cell is found as it is added, so that sorting needs no pass of its own over the bodies.
    void Add(const SeparationBody &body);
    std::size_t Count() const { return _bodies.size(); }
    const SeparationBody &Body(std::size_t index) const { return _bodies[index]; }

    // Pushes overlapping pairs apart (`strength` in (0, 1]), then calls `moved(index, x, z)` for every body whose
    // place changed, in the order they were added (the bodies as added keep their places); returns how far the most
    // moved body went.
    template <typename Moved> float Solve(float strength, Moved &&moved);
    // Room for `share` more bodies and cells than the most so far (a crowd's warm-up end).
    void ReserveAhead(float share);

private:
    // The web build's library has no std::bit_cast; a copy of the bytes is the same thing.
    static bool SameBits(float a, float b) {
        std::uint32_t x, y;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        return x == y;
    }
    // The pass itself; false when there is nothing to push.
    bool Push(float strength);
    void Sort();
    void ResolveSmall(std::uint32_t i, std::uint32_t begin, std::uint32_t end, float strength);
    void ResolveSmallBucket(std::uint32_t i, std::int32_t cx, std::int32_t cz, bool ownCell, float strength);
    void ResolveLarge(std::uint32_t i, std::uint32_t begin, std::uint32_t end, std::int32_t cx, std::int32_t cz,
                      bool checkCell, float strength);
    void Resolve(std::uint32_t a, std::uint32_t b, float strength);
    void Push(std::uint32_t a, std::uint32_t b, float dx, float dz, float squared, float reach, float strength,
              float &ax, float &az);
    std::uint32_t Bucket(std::int32_t x, std::int32_t z) const;

    std::vector<SeparationBody> _bodies;
    float _cellSize = 1.0f;
    float _inverseCell = 1.0f;
    // Per body as added: its cell, the key it is sorted by, and where sorting put it; the cells' bounding box.
    std::vector<std::int32_t> _cellX;
    std::vector<std::int32_t> _cellZ;
    std::vector<std::uint32_t> _key;
    std::vector<std::uint32_t> _slot;
    std::int32_t _lowX = 0;
    std::int32_t _highX = 0;
    std::int32_t _lowZ = 0;
    std::int32_t _highZ = 0;
    // Keys are cells of a dense grid over the bodies' bounding box when it is small enough, else hash buckets
    // (their cells are then checked). Key k holds sorted bodies _start[k] .. _start[k + 1].
    bool _dense = false;
    std::int32_t _minX = 0;
    std::int32_t _minZ = 0;
    std::int32_t _width = 0;
    std::int32_t _depth = 0;
    std::uint32_t _bucketMask = 0;
    // Bodies of at most this radius (half a cell) are small.
    float _smallRadius = 0.0f;
    std::vector<std::uint32_t> _start;
    // What the candidate test and the push read of a sorted body, side by side: one load of a line for the test.
    struct Place {
        float x;
        float z;
        float radius;
        float inverseMass;
    };
    // The bodies in key order, the working copy the pass moves.
    std::vector<std::uint32_t> _original;
    std::vector<Place> _places;
    std::vector<float> _bottom;
    std::vector<float> _top;
    std::vector<std::uint8_t> _fixed;
    std::vector<std::int32_t> _sortedCellX;
    std::vector<std::int32_t> _sortedCellZ;
};

template <typename Moved> float SeparationGrid::Solve(float strength, Moved &&moved) {
    if (!Push(strength))
        return 0.0f;
    float most = 0.0f;
    for (std::size_t j = 0; j < _bodies.size(); ++j) {
        const std::uint32_t s = _slot[j];
        const SeparationBody &body = _bodies[j];
        // Compared as bits: a push of nothing may still turn -0 into +0, and the body must get that as well.
        const Place &place = _places[s];
        if (SameBits(place.x, body.x) && SameBits(place.z, body.z))
            continue;
        const float dx = place.x - body.x;
        const float dz = place.z - body.z;
        most = std::max(most, dx * dx + dz * dz);
        moved(j, place.x, place.z);
    }
    return std::sqrt(most);
}

} // namespace platform::bullet
