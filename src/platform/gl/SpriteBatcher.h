#pragma once
// Blob shadows and particles as instance lists for two small instanced draws (particles: alpha then additive).

#include "platform/gl/FrameDescription.h"
#include "platform/gl/Frustum.h"

#include <span>
#include <vector>

namespace platform {

struct ShadowInstance {
    glm::vec4 positionRadius;
    float opacity;
};

struct ParticleInstance {
    glm::vec4 positionSize;
    glm::vec4 colour;
};

class SpriteBatcher {
public:
    void Build(const FrameDescription &frame, const Frustum &frustum);
    std::span<const ShadowInstance> Shadows() const { return _shadows; }
    // Alpha-blended particles first, then AdditiveCount() additive ones.
    std::span<const ParticleInstance> Particles() const { return _particles; }
    std::uint32_t AdditiveCount() const { return _additiveCount; }

private:
    std::vector<ShadowInstance> _shadows;
    std::vector<ParticleInstance> _particles;
    std::vector<ParticleInstance> _additive;
    std::uint32_t _additiveCount = 0;
};

} // namespace platform
