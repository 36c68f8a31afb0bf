#pragma once
// The one random source: integers in [min, max) and floats in [0, 1]. Seeded for reproducible runs; tests script
// the exact values drawn.

#include <cstdint>
#include <deque>
#include <string>

namespace platform {

class Random {
public:
    virtual ~Random() = default;
    // An integer in [min, max); min when max <= min.
    virtual int Range(int min, int max) = 0;
    // A float in [0, 1].
    virtual float Value() = 0;
};

// A generator with a fixed algorithm of our own, so the same seed gives the same draws on every platform.
class SeededRandom final : public Random {
public:
    explicit SeededRandom(std::uint64_t seed);
    int Range(int min, int max) override;
    float Value() override;

private:
    std::uint64_t Next();
    std::uint64_t _state[4];
};

// Gives back the values it was given, in order; once they run out it draws from a seeded generator and logs once.
class ScriptedRandom final : public Random {
public:
    ScriptedRandom() : _fallback(1) {}
    void PushInt(int value) { _ints.push_back(value); }
    void PushFloat(float value) { _floats.push_back(value); }
    int Range(int min, int max) override;
    float Value() override;
    std::size_t IntsLeft() const { return _ints.size(); }
    std::size_t FloatsLeft() const { return _floats.size(); }

private:
    std::deque<int> _ints;
    std::deque<float> _floats;
    SeededRandom _fallback;
    bool _warned = false;
};

} // namespace platform
