#pragma once
// Keeps a crowd of upright bodies apart in the x-z plane: each body is a circle with a vertical extent, and every
// pair whose circles overlap (and whose extents meet) is pushed apart along the line between their centres, the
// lighter one further, by `strength` times the overlap. One pass per Solve, Gauss-Seidel: a push is seen by the pairs
// after it. Pairs are found on a uniform grid rebuilt by a counting sort on every Solve, and the bodies are worked on
// in cell order; the order of the work depends only on the order bodies were added and their positions, so the same
// input gives the same output.
//
// The physics world fills one grid per separated layer after each step (Separation.cpp). No allocation once
// the grid has held as many bodies as it holds now.

#include <cstdint>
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
    void Clear() { _bodies.clear(); }
    void Add(const SeparationBody &body) { _bodies.push_back(body); }
    std::size_t Count() const { return _bodies.size(); }
    const SeparationBody &Body(std::size_t index) const { return _bodies[index]; }

    // Pushes overlapping pairs apart (`cellSize` > 0, `strength` in (0, 1]); returns how far the most moved body
    // went.
    float Solve(float cellSize, float strength);
    // Room for `share` more bodies and cells than the most so far (a crowd's warm-up end).
    void ReserveAhead(float share);

private:
    void Sort(float cellSize);
    void ResolveSmall(std::uint32_t i, std::uint32_t begin, std::uint32_t end, float strength);
    void ResolveSmallBucket(std::uint32_t i, std::int32_t cx, std::int32_t cz, bool ownCell, float strength);
    void ResolveLarge(std::uint32_t i, std::uint32_t begin, std::uint32_t end, std::int32_t cx, std::int32_t cz,
                      bool checkCell, float strength);
    void Resolve(std::uint32_t a, std::uint32_t b, float strength);
    std::uint32_t Bucket(std::int32_t x, std::int32_t z) const;

    std::vector<SeparationBody> _bodies;
    // Per body as added: its cell and the key it is sorted by.
    std::vector<std::int32_t> _cellX;
    std::vector<std::int32_t> _cellZ;
    std::vector<std::uint32_t> _key;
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
    // The bodies in key order, the working copy the pass moves (one array per field, read together).
    std::vector<std::uint32_t> _original;
    std::vector<float> _x;
    std::vector<float> _z;
    std::vector<float> _bottom;
    std::vector<float> _top;
    std::vector<float> _radius;
    std::vector<float> _inverseMass;
    std::vector<std::uint8_t> _fixed;
    std::vector<std::int32_t> _sortedCellX;
    std::vector<std::int32_t> _sortedCellZ;
};

} // namespace platform::bullet
