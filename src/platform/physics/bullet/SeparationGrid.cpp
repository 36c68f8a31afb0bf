#include "platform/physics/bullet/SeparationGrid.h"

#include "platform/core/SpareBuffers.h"

#include <algorithm>
#include <cmath>

namespace platform::bullet {
namespace {

// Cell coordinates stay well inside 32 bits, so neighbours of a far-off body never wrap.
constexpr float kCellLimit = 1e8f;
// Closer than this, two centres give no direction: a fixed one per pair stands in.
constexpr float kMinDistance = 1e-6f;
constexpr float kGoldenAngle = 2.39996323f;
// A dense grid may have this many cells per body (plus a few): a crowd fills its box, stragglers far out do not.
constexpr std::int64_t kDenseCellsPerBody = 4;
constexpr std::int64_t kDenseExtraCells = 256;
constexpr std::uint8_t kFixedX = 1;
constexpr std::uint8_t kFixedZ = 2;

std::int32_t CellCoordinate(float position, float inverseCell) {
    float cell = std::floor(position * inverseCell);
    // Written so that NaN goes to the edge too.
    if (!(cell > -kCellLimit))
        cell = -kCellLimit;
    if (!(cell < kCellLimit))
        cell = kCellLimit;
    return static_cast<std::int32_t>(cell);
}

template <typename T> void Fit(std::vector<T> &v, std::size_t size) {
    if (v.size() < size)
        v.resize(size);
}

} // namespace

std::uint32_t SeparationGrid::Bucket(std::int32_t x, std::int32_t z) const {
    const std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(z) * 0x85EBCA77u;
    return (h ^ (h >> 15)) & _bucketMask;
}

void SeparationGrid::Begin(float cellSize) {
    _bodies.clear();
    _cellSize = cellSize;
    _inverseCell = 1.0f / cellSize;
}

void SeparationGrid::Add(const SeparationBody &body) {
    const std::int32_t x = CellCoordinate(body.x, _inverseCell);
    const std::int32_t z = CellCoordinate(body.z, _inverseCell);
    const std::size_t index = _bodies.size();
    _bodies.push_back(body);
    Fit(_cellX, index + 1);
    Fit(_cellZ, index + 1);
    _cellX[index] = x;
    _cellZ[index] = z;
    if (index == 0) {
        _lowX = _highX = x;
        _lowZ = _highZ = z;
        return;
    }
    _lowX = std::min(_lowX, x);
    _highX = std::max(_highX, x);
    _lowZ = std::min(_lowZ, z);
    _highZ = std::max(_highZ, z);
}

// A counting sort of the bodies by key; bodies of one key keep the order they were added in. The sorted copy is what
// the pass works on.
void SeparationGrid::Sort() {
    const std::size_t count = _bodies.size();
    Fit(_key, count);
    const std::int32_t minX = _lowX, maxX = _highX, minZ = _lowZ, maxZ = _highZ;
    const std::int64_t width = std::int64_t(maxX) - minX + 1;
    const std::int64_t depth = std::int64_t(maxZ) - minZ + 1;
    const std::int64_t limit = kDenseCellsPerBody * static_cast<std::int64_t>(count) + kDenseExtraCells;
    _dense = width <= limit && depth <= limit && width * depth <= limit;
    std::size_t keys;
    if (_dense) {
        _minX = minX;
        _minZ = minZ;
        _width = static_cast<std::int32_t>(width);
        _depth = static_cast<std::int32_t>(depth);
        keys = static_cast<std::size_t>(width * depth);
        for (std::size_t i = 0; i < count; ++i)
            _key[i] = static_cast<std::uint32_t>((_cellZ[i] - minZ) * _width + (_cellX[i] - minX));
    } else {
        keys = 16;
        while (keys < 2 * count)
            keys *= 2;
        _bucketMask = static_cast<std::uint32_t>(keys - 1);
        for (std::size_t i = 0; i < count; ++i)
            _key[i] = Bucket(_cellX[i], _cellZ[i]);
    }
    _start.assign(keys + 1, 0);
    for (std::size_t i = 0; i < count; ++i)
        ++_start[_key[i]];
    std::uint32_t end = 0;
    for (std::size_t k = 0; k < keys; ++k) {
        end += _start[k];
        _start[k] = end;
    }
    _start[keys] = static_cast<std::uint32_t>(count);
    Fit(_original, count);
    Fit(_slot, count);
    for (std::size_t i = count; i-- > 0;) {
        const std::uint32_t s = --_start[_key[i]];
        _original[s] = static_cast<std::uint32_t>(i);
        _slot[i] = s;
    }

    Fit(_places, count);
    Fit(_bottom, count);
    Fit(_top, count);
    Fit(_fixed, count);
    Fit(_sortedCellX, count);
    Fit(_sortedCellZ, count);
    for (std::size_t s = 0; s < count; ++s) {
        const std::uint32_t i = _original[s];
        const SeparationBody &body = _bodies[i];
        _places[s] = Place{body.x, body.z, body.radius, body.inverseMass};
        _bottom[s] = body.bottom;
        _top[s] = body.top;
        _fixed[s] = static_cast<std::uint8_t>((body.fixedX ? kFixedX : 0) | (body.fixedZ ? kFixedZ : 0));
        _sortedCellX[s] = _cellX[i];
        _sortedCellZ[s] = _cellZ[i];
    }
}

// The push of a pair whose circles overlap, from b's offset to a, its square and their reach as the caller worked them
// out from the pass's places; `ax` and `az` are a's place, kept as the arrays have it. Inline, as the pass calls it for
// every overlap.
inline void SeparationGrid::Push(std::uint32_t a, std::uint32_t b, float dx, float dz, float squared, float reach,
                                 float strength, float &ax, float &az) {
    if (_top[a] <= _bottom[b] || _top[b] <= _bottom[a])
        return;
    const float distance = std::sqrt(squared);
    float nx, nz;
    if (distance > kMinDistance) {
        const float inverse = 1.0f / distance;
        nx = dx * inverse;
        nz = dz * inverse;
    } else {
        const float angle = kGoldenAngle * static_cast<float>(_original[a] + _original[b]);
        nx = std::cos(angle);
        nz = std::sin(angle);
    }
    const float push = strength * (reach - distance);
    const float massA = _places[a].inverseMass;
    const float massB = _places[b].inverseMass;
    const std::uint8_t fixedA = _fixed[a];
    const std::uint8_t fixedB = _fixed[b];
    if ((fixedA | fixedB) == 0) {
        if (!(massA + massB > 0.0f))
            return;
        const float share = push / (massA + massB);
        ax -= nx * share * massA;
        az -= nz * share * massA;
        _places[b].x += nx * share * massB;
        _places[b].z += nz * share * massB;
    } else {
        // Per axis, the lighter body moves further; a body frozen on an axis leaves that axis's share to the other.
        const auto pushAlong = [&](float &coordinateA, float &coordinateB, float normal, std::uint8_t frozen) {
            const float weightA = (fixedA & frozen) ? 0.0f : massA;
            const float weightB = (fixedB & frozen) ? 0.0f : massB;
            if (!(weightA + weightB > 0.0f))
                return;
            const float share = normal * push / (weightA + weightB);
            coordinateA -= share * weightA;
            coordinateB += share * weightB;
        };
        pushAlong(ax, _places[b].x, nx, kFixedX);
        pushAlong(az, _places[b].z, nz, kFixedZ);
    }
    _places[a].x = ax;
    _places[a].z = az;
}

// Small bodies (no wider than a cell) meet each other in the cells after their own: the rest of their cell, the next
// cell of the row and three cells of the next row, so every such pair is looked at once. A larger body looks far
// enough out to meet every body no larger than itself, and handles its pairs with all smaller bodies and with those
// alike that come after it.
bool SeparationGrid::Push(float strength) {
    const std::size_t count = _bodies.size();
    const float cellSize = _cellSize;
    if (count < 2 || !(cellSize > 0.0f))
        return false;
    Sort();
    const float inverseCell = _inverseCell;
    _smallRadius = 0.5f * cellSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t cx = _sortedCellX[i];
        const std::int32_t cz = _sortedCellZ[i];
        if (_places[i].radius <= _smallRadius) {
            if (_dense) {
                const std::int32_t x = cx - _minX;
                const std::int32_t row = cz - _minZ;
                const std::uint32_t key = static_cast<std::uint32_t>(row * _width + x);
                ResolveSmall(i, i + 1, _start[x + 1 < _width ? key + 2 : key + 1], strength);
                if (row + 1 < _depth) {
                    const std::int32_t x0 = std::max(x - 1, 0);
                    const std::int32_t x1 = std::min(x + 1, _width - 1);
                    const std::int32_t next = (row + 1) * _width;
                    ResolveSmall(i, _start[next + x0], _start[next + x1 + 1], strength);
                }
            } else {
                ResolveSmallBucket(i, cx, cz, true, strength);
                ResolveSmallBucket(i, cx + 1, cz, false, strength);
                for (int dx = -1; dx <= 1; ++dx)
                    ResolveSmallBucket(i, cx + dx, cz + 1, false, strength);
            }
            continue;
        }
        const int reach = std::max(1, static_cast<int>(std::ceil(2.0f * _places[i].radius * inverseCell)));
        if (_dense) {
            const std::int32_t x0 = std::max(cx - reach - _minX, 0);
            const std::int32_t x1 = std::min(cx + reach - _minX, _width - 1);
            const std::int32_t z0 = std::max(cz - reach - _minZ, 0);
            const std::int32_t z1 = std::min(cz + reach - _minZ, _depth - 1);
            for (std::int32_t row = z0; row <= z1; ++row)
                ResolveLarge(i, _start[row * _width + x0], _start[row * _width + x1 + 1], 0, 0, false, strength);
        } else {
            for (int dz = -reach; dz <= reach; ++dz)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const std::uint32_t bucket = Bucket(cx + dx, cz + dz);
                    ResolveLarge(i, _start[bucket], _start[bucket + 1], cx + dx, cz + dz, true, strength);
                }
        }
    }
    return true;
}

// The test that rejects most candidates comes first, on values held in registers; only real overlaps are pushed, with
// what the test worked out.
void SeparationGrid::ResolveSmall(std::uint32_t i, std::uint32_t begin, std::uint32_t end, float strength) {
    const Place *places = _places.data();
    const float radius = places[i].radius;
    const float smallRadius = _smallRadius;
    float x = places[i].x;
    float z = places[i].z;
    for (std::uint32_t j = begin; j < end; ++j) {
        const Place &other = places[j];
        const float dx = other.x - x;
        const float dz = other.z - z;
        const float squared = dx * dx + dz * dz;
        const float reach = radius + other.radius;
        // One branch for both tests: which candidates overlap is hard to predict.
        if (!((squared < reach * reach) & !(other.radius > smallRadius)))
            continue;
        Push(i, j, dx, dz, squared, reach, strength, x, z);
    }
}

void SeparationGrid::ResolveSmallBucket(std::uint32_t i, std::int32_t cx, std::int32_t cz, bool ownCell,
                                        float strength) {
    const std::uint32_t bucket = Bucket(cx, cz);
    for (std::uint32_t j = _start[bucket]; j < _start[bucket + 1]; ++j) {
        // Other cells share the bucket.
        if (_sortedCellX[j] != cx || _sortedCellZ[j] != cz || (ownCell && j <= i) || _places[j].radius > _smallRadius)
            continue;
        Resolve(i, j, strength);
    }
}

void SeparationGrid::ResolveLarge(std::uint32_t i, std::uint32_t begin, std::uint32_t end, std::int32_t cx,
                                  std::int32_t cz, bool checkCell, float strength) {
    const float radius = _places[i].radius;
    for (std::uint32_t j = begin; j < end; ++j) {
        if (checkCell && (_sortedCellX[j] != cx || _sortedCellZ[j] != cz))
            continue;
        const float other = _places[j].radius;
        if (j == i || (other > _smallRadius && (other > radius || (other == radius && j < i))))
            continue;
        Resolve(i, j, strength);
    }
}

void SeparationGrid::Resolve(std::uint32_t a, std::uint32_t b, float strength) {
    float ax = _places[a].x;
    float az = _places[a].z;
    const float dx = _places[b].x - ax;
    const float dz = _places[b].z - az;
    const float squared = dx * dx + dz * dz;
    const float reach = _places[a].radius + _places[b].radius;
    // Written so that NaN positions push nothing.
    if (!(squared < reach * reach))
        return;
    Push(a, b, dx, dz, squared, reach, strength, ax, az);
}

void SeparationGrid::ReserveAhead(float share) {
    const auto ahead = [share](auto &list) { platform::ReserveShareAhead(list, share); };
    ahead(_bodies);
    ahead(_cellX);
    ahead(_cellZ);
    ahead(_key);
    ahead(_slot);
    ahead(_start);
    ahead(_original);
    ahead(_places);
    ahead(_bottom);
    ahead(_top);
    ahead(_fixed);
    ahead(_sortedCellX);
    ahead(_sortedCellZ);
}

} // namespace platform::bullet
