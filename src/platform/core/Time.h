#pragma once

#include <cstdint>

namespace platform {

struct Time {
    // Seconds of game time this frame: min(real delta, kMaxFrameTime) x time scale.
    float frameTime = 0.0f;
    float unscaledFrameTime = 0.0f;
    static constexpr float kPhysicsStep = 0.02f;
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;
    float physicsStep = kPhysicsStep;
    float timeScale = 1.0f;
    double gameTime = 0.0;
    double unscaledTime = 0.0;
    std::int64_t frameCount = 0;
};

} // namespace platform
