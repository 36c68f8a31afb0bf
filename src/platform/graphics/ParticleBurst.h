#pragma once
// A burst of particles when the object appears; removes its object once the last particle is gone, so effect
// templates end themselves.

#include "platform/core/Behaviour.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <vector>

namespace platform {

class ParticleBurst : public Behaviour {
    GAME_CLASS(ParticleBurst, Behaviour)
public:
    int count = 12;
    float speed = 3.0f;
    float speedJitter = 0.5f;
    float lifetime = 0.6f;
    Color color{1.0f, 0.8f, 0.3f, 1.0f};
    Color endColor{1.0f, 0.3f, 0.1f, 0.0f};
    float size = 0.25f;
    float endSize = 0.05f;
    float gravity = -4.0f;
    // 0: every direction; 1: straight up only.
    float upwardBias = 0.3f;
    bool additive = true;
    bool removeObjectWhenDone = true;
    // Seconds between bursts while the object lives; 0 bursts once.
    float repeatEvery = 0.0f;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
    };
    ~ParticleBurst() override;

    const std::vector<Particle> &Particles() const { return _particles; }
    float Lifetime() const { return lifetime; }

    void OnEnable() override;
    void OnFrame() override;
    Result<void> CheckContent() const;

private:
    void Emit();
    std::vector<Particle> _particles;
    float _sinceBurst = 0.0f;
    std::uint32_t _seed = 0;
};

} // namespace platform
