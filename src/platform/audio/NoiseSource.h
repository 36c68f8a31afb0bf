#pragma once
// The synthesisers' noise: xorshift32, tiny, fast and the same on every platform, unlike rand(). Each sound or loop
// seeds its own, so noise never draws from the game's random source.

#include <cstdint>

namespace platform {

class NoiseSource {
public:
    explicit NoiseSource(std::uint32_t seed) : _state(seed) {}
    // In [-1, 1].
    double Next() {
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        return static_cast<double>(_state) / 2147483647.5 - 1.0;
    }

private:
    std::uint32_t _state;
};

} // namespace platform
