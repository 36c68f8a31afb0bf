/*
 * Culls the frame's blob shadows and particles against the view frustum and packs what remains
 * into instance lists that are rebuilt on each Build.
 */
#include "platform/gl/SpriteBatcher.h"

namespace platform {

void SpriteBatcher::Build(const FrameDescription &frame, const Frustum &frustum) {
    _shadows.clear();
    _particles.clear();
    _additive.clear();
    for (const BlobShadow &shadow : frame.shadows)
        if (shadow.opacity > 0.0f && frustum.MayShow(shadow.position, shadow.radius))
            _shadows.push_back({glm::vec4(shadow.position, shadow.radius), shadow.opacity});
    for (const Particle &particle : frame.particles) {
        if (!frustum.MayShow(particle.position, 0.5f * particle.size))
            continue;
        const ParticleInstance instance{glm::vec4(particle.position, particle.size), particle.colour};
        (particle.blend == ParticleBlend::Additive ? _additive : _particles).push_back(instance);
    }
    // Counted before the append, so the draw can find the split: 5 alpha and 3 additive particles
    // give 8 instances, additive from index 5.
    _additiveCount = static_cast<std::uint32_t>(_additive.size());
    _particles.insert(_particles.end(), _additive.begin(), _additive.end());
}

} // namespace platform
