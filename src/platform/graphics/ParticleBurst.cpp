/*
 * Simulates bursts of particles on the CPU. OnEnable seeds the generator, clears the list and
 * emits the first burst; OnFrame then ages and moves the particles, drops the expired ones and
 * either emits again or, for a single burst, may remove the object. Emit only appends, so repeated
 * bursts can overlap in one list, and they carry on the same random sequence.
 */
#include "platform/graphics/ParticleBurst.h"

#include "platform/core/Engine.h"
#include "platform/core/SpareBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace platform {

GAME_REGISTER(ParticleBurst) {
    c.Field("count", &ParticleBurst::count, FieldRange{0.0, 2000.0});
    c.Field("speed", &ParticleBurst::speed, kSpeedRange);
    c.Field("speedJitter", &ParticleBurst::speedJitter, kSpeedRange);
    c.Field("lifetime", &ParticleBurst::lifetime, kSecondsRange);
    c.Field("color", &ParticleBurst::color);
    c.Field("endColor", &ParticleBurst::endColor);
    c.Field("size", &ParticleBurst::size, kDistanceRange);
    c.Field("endSize", &ParticleBurst::endSize, kDistanceRange);
    c.Field("gravity", &ParticleBurst::gravity, FieldRange{-1000.0, 1000.0});
    c.Field("upwardBias", &ParticleBurst::upwardBias, FieldRange{-1000.0, 1000.0});
    c.Field("additive", &ParticleBurst::additive);
    c.Field("removeObjectWhenDone", &ParticleBurst::removeObjectWhenDone);
    c.Field("repeatEvery", &ParticleBurst::repeatEvery, kSecondsRange);
    c.Check(&ParticleBurst::CheckContent);
}

namespace {

constexpr int kMaxLiveParticles = 20000;

} // namespace

// The limit in numbers: 2000 particles living 1 second pass with repeatEvery 0.125 (2000 x 9 =
// 18000) but not with 0.1 (about 22000). A repeatEvery of 0 skips that test and with it the
// division.
Result<void> ParticleBurst::CheckContent() const {
    if (count < 0 || count > 2000)
        return Error{"count: must be between 0 and 2000"};
    if (!(lifetime > 0.0f))
        return Error{"lifetime: must be above 0"};
    // A repeating burst keeps every particle it made within one lifetime: a bound on what it can ask to hold.
    if (repeatEvery > 0.0f &&
        static_cast<double>(count) * (static_cast<double>(lifetime) / repeatEvery + 1.0) > kMaxLiveParticles)
        return Error{"repeatEvery: count x (lifetime / repeatEvery + 1) keeps more than " +
                     std::to_string(kMaxLiveParticles) + " particles alive"};
    return Success();
}

ParticleBurst::~ParticleBurst() {
    SpareBuffers<Particle>::Give(_particles);
}

void ParticleBurst::OnEnable() {
    // Each burst differs a little, but the same run always looks the same.
    _seed = Object().Id().index * 2654435761u + 12345u;
    _particles.clear();
    _sinceBurst = 0.0f;
    Emit();
}

void ParticleBurst::Emit() {
    const Vec3 origin = GetTransform().Position();
    auto next = [this]() {
        // Unsigned overflow wraps, which the generator relies on. The 24 bits kept below fit a
        // float exactly, so the result is at least 0 and stays below 1.
        _seed = _seed * 1664525u + 1013904223u;
        return static_cast<float>(_seed >> 8) / static_cast<float>(1u << 24);
    };
    SpareBuffers<Particle>::Reserve(_particles, _particles.size() + static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const float yaw = next() * 6.2831853f;
        // An upwardBias of 0.3 puts up between -0.4 and 1; a bias of 1 makes it always 1.
        const float up = upwardBias + (1.0f - upwardBias) * (next() * 2.0f - 1.0f);
        // Gives the direction unit length; max keeps the root real when a bias outside 0 to 1
        // takes up past 1 or -1.
        const float flat = std::sqrt(std::max(0.0f, 1.0f - up * up));
        const Vec3 dir(std::cos(yaw) * flat, up, std::sin(yaw) * flat);
        const float s = speed * (1.0f + speedJitter * (next() * 2.0f - 1.0f));
        _particles.push_back({origin, dir * s, 0.0f});
    }
}

void ParticleBurst::OnFrame() {
    const float dt = Context().GetTime().frameTime;
    // One pass: each particle moves, then stays only while young enough.
    std::size_t alive = 0;
    // alive never passes i, so survivors move forward only over entries already read.
    for (std::size_t i = 0; i < _particles.size(); ++i) {
        Particle p = _particles[i];
        p.age += dt;
        p.velocity.y += gravity * dt;
        p.position += p.velocity * dt;
        if (p.age < lifetime)
            _particles[alive++] = p;
    }
    _particles.resize(alive);
    if (repeatEvery > 0.0f) {
        _sinceBurst += dt;
        if (_sinceBurst >= repeatEvery) {
            // Starts from zero again instead of carrying the rest over: repeatEvery 1 with frames
            // of 0.4 seconds bursts on every third frame.
            _sinceBurst = 0.0f;
            Emit();
        }
        // A repeating burst leaves here, so it does not remove its object even when the list is
        // empty.
        return;
    }
    if (_particles.empty() && removeObjectWhenDone)
        Context().GetScene().Remove(Object());
}

} // namespace platform
