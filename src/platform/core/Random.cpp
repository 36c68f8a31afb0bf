/*
 * Produces random draws from a seeded generator, or from queued values with a seeded fallback.
 * SeededRandom expands one seed into four state words, and Range and Value each consume one Next.
 * ScriptedRandom keeps separate integer and float queues but shares one fallback and one warning
 * flag between them.
 */
#include "platform/core/Random.h"

#include "platform/core/Log.h"

#include <algorithm>

namespace platform {
namespace {

// Advances x through the reference, so repeated calls in the constructor turn one seed into
// different words.
std::uint64_t SplitMix(std::uint64_t &x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must stay within 1 to 63, since a 64-bit shift is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

} // namespace

SeededRandom::SeededRandom(std::uint64_t seed) {
    for (auto &word : _state)
        word = SplitMix(seed);
}

// xoshiro256**: small, fast and fully specified.
std::uint64_t SeededRandom::Next() {
    const std::uint64_t result = Rotl(_state[1] * 5, 7) * 9;
    const std::uint64_t t = _state[1] << 17;
    _state[2] ^= _state[0];
    _state[3] ^= _state[1];
    _state[1] ^= _state[2];
    _state[0] ^= _state[3];
    _state[2] ^= t;
    _state[3] = Rotl(_state[3], 45);
    return result;
}

int SeededRandom::Range(int min, int max) {
    if (max <= min)
        return min;
    // Widened before subtracting, because the full int range spans 4294967295. Range(3, 7) has
    // span 4, so remainders 0 to 3 give 3 to 6.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(Next() % span));
}

float SeededRandom::Value() {
    // 24 random bits over 2^24 - 1, so both 0 and 1 can come out, as the contract says.
    return static_cast<float>(Next() >> 40) / static_cast<float>((1u << 24) - 1);
}

int ScriptedRandom::Range(int min, int max) {
    if (_ints.empty()) {
        if (!_warned)
            Log::Warning("random", "scripted values ran out; drawing from the seeded fallback");
        _warned = true;
        return _fallback.Range(min, max);
    }
    const int value = _ints.front();
    _ints.pop_front();
    // The scripted value is already consumed here, even for an empty range.
    if (max <= min)
        return min;
    return std::clamp(value, min, max - 1);
}

float ScriptedRandom::Value() {
    if (_floats.empty()) {
        if (!_warned)
            Log::Warning("random", "scripted values ran out; drawing from the seeded fallback");
        _warned = true;
        return _fallback.Value();
    }
    const float value = _floats.front();
    _floats.pop_front();
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace platform
