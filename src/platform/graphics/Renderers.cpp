/*
 * Registers the look components and two small behaviours with their content fields, and defines
 * what they do. Mesh names go through MeshShapeNamed, which serves both the load check and Shape,
 * so the two agree on what is known. Lines and particles keep their data in vectors whose storage
 * passes through SpareBuffers. A burst is seeded and emitted in OnEnable, then moved, thinned and
 * possibly repeated in OnFrame. Follow and RemoveAfterSeconds act on their own object: one copies
 * a position late in the frame, the other books a removal.
 */
#include "platform/graphics/Renderers.h"

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/SpareBuffers.h"

#include <algorithm>
#include <cmath>

namespace platform {

GAME_REGISTER(MeshRenderer) {
    c.Field("mesh", &MeshRenderer::mesh);
    c.Field("material", &MeshRenderer::material);
    c.Field("tint", &MeshRenderer::tint);
    c.Field("castShadow", &MeshRenderer::castShadow);
    c.Check(&MeshRenderer::CheckContent);
}

GAME_REGISTER(BodyRenderer) {
    c.Field("material", &BodyRenderer::material);
    c.Field("shadowRadius", &BodyRenderer::shadowRadius);
}

GAME_REGISTER(BodyPart) {
    c.Field("mesh", &BodyPart::mesh);
    c.Field("tint", &BodyPart::tint);
    c.Check(&BodyPart::CheckContent);
}

GAME_REGISTER(LineRenderer) {
    c.Field("positions", &LineRenderer::positions);
    c.Field("width", &LineRenderer::width);
    c.Field("color", &LineRenderer::color);
}

GAME_REGISTER(Environment) {
    c.Field("lightDirection", &Environment::lightDirection);
    c.Field("lightColor", &Environment::lightColor);
    c.Field("ambientColor", &Environment::ambientColor);
    c.Field("fogColor", &Environment::fogColor);
    c.Field("fogStart", &Environment::fogStart);
    c.Field("fogEnd", &Environment::fogEnd);
    c.Field("skyTop", &Environment::skyTop);
    c.Field("skyBottom", &Environment::skyBottom);
}

GAME_REGISTER(BlobShadowCaster) {
    c.Field("radius", &BlobShadowCaster::radius);
    c.Field("opacity", &BlobShadowCaster::opacity);
}

GAME_REGISTER(ParticleBurst) {
    c.Field("count", &ParticleBurst::count);
    c.Field("speed", &ParticleBurst::speed);
    c.Field("speedJitter", &ParticleBurst::speedJitter);
    c.Field("lifetime", &ParticleBurst::lifetime);
    c.Field("color", &ParticleBurst::color);
    c.Field("endColor", &ParticleBurst::endColor);
    c.Field("size", &ParticleBurst::size);
    c.Field("endSize", &ParticleBurst::endSize);
    c.Field("gravity", &ParticleBurst::gravity);
    c.Field("upwardBias", &ParticleBurst::upwardBias);
    c.Field("additive", &ParticleBurst::additive);
    c.Field("removeObjectWhenDone", &ParticleBurst::removeObjectWhenDone);
    c.Field("repeatEvery", &ParticleBurst::repeatEvery);
    c.Check(&ParticleBurst::CheckContent);
}

GAME_REGISTER(Follow) {
    c.Field("target", &Follow::target);
    c.Field("offset", &Follow::offset);
    c.Field("followY", &Follow::followY);
}

GAME_REGISTER(RemoveAfterSeconds) {
    c.Field("seconds", &RemoveAfterSeconds::seconds);
}

// Compares whole names, case included: "sphere" gives Sphere and "ball" gives None, which
// CheckMeshName reads as unknown.
MeshShape MeshShapeNamed(std::string_view name) {
    struct Named {
        const char *name;
        MeshShape shape;
    };
    static const Named kShapes[] = {{"box", MeshShape::Box},         {"sphere", MeshShape::Sphere},
                                    {"capsule", MeshShape::Capsule}, {"cylinder", MeshShape::Cylinder},
                                    {"cone", MeshShape::Cone},       {"plane", MeshShape::Plane},
                                    {"quad", MeshShape::Quad},       {"torus", MeshShape::Torus}};
    for (const auto &s : kShapes)
        if (name == s.name)
            return s.shape;
    return MeshShape::None;
}

namespace {
// Builds its message from the rejected name and a hand-written list, so a shape added to kShapes
// needs adding to the text too.
Result<void> CheckMeshName(const std::string &mesh) {
    if (MeshShapeNamed(mesh) == MeshShape::None)
        return Error{"mesh: unknown mesh \"" + mesh +
                     "\" (box, sphere, capsule, cylinder, cone, plane, quad or torus)"};
    return Success();
}
} // namespace

MeshShape MeshRenderer::Shape() const {
    return MeshShapeNamed(mesh);
}
Result<void> MeshRenderer::CheckContent() const {
    return CheckMeshName(mesh);
}
MeshShape BodyPart::Shape() const {
    return MeshShapeNamed(mesh);
}
Result<void> BodyPart::CheckContent() const {
    return CheckMeshName(mesh);
}

// Climbs from the part's own object to the root, so among nested bodies the part belongs to the
// innermost one; null when there is none on the way.
BodyRenderer *BodyPart::Body() const {
    for (SceneObject *o = &Object(); o; o = o->Parent())
        if (auto *body = o->Get<BodyRenderer>())
            return body;
    return nullptr;
}

LineRenderer::~LineRenderer() {
    SpareBuffers<Vec3>::Give(positions);
}

void LineRenderer::SetPositionCount(int count) {
    const std::size_t size = count > 0 ? static_cast<std::size_t>(count) : 0u;
    SpareBuffers<Vec3>::Reserve(positions, size);
    positions.resize(size);
}

void LineRenderer::SetPosition(int index, Vec3 position) {
    if (index >= 0 && static_cast<std::size_t>(index) < positions.size())
        positions[static_cast<std::size_t>(index)] = position;
}

// Particles ---------------------------------------------------------------------------------------------------------

Result<void> ParticleBurst::CheckContent() const {
    if (count < 0 || count > 2000)
        return Error{"count: must be between 0 and 2000"};
    if (!(lifetime > 0.0f))
        return Error{"lifetime: must be above 0"};
    return Success();
}

ParticleBurst::~ParticleBurst() {
    SpareBuffers<Particle>::Give(_particles);
}

// Enabling again drops the particles still alive and replays the same sequence, because the seed
// depends on the object's index alone.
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
        _seed = _seed * 1664525u + 1013904223u;
        return static_cast<float>(_seed >> 8) / static_cast<float>(1u << 24);
    };
    SpareBuffers<Particle>::Reserve(_particles, _particles.size() + static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const float yaw = next() * 6.2831853f;
        // Blends a random height with straight up: bias 0 spans -1 to 1, bias 0.5 spans 0 to 1.
        const float up = upwardBias + (1.0f - upwardBias) * (next() * 2.0f - 1.0f);
        const float flat = std::sqrt(std::max(0.0f, 1.0f - up * up));
        const Vec3 dir(std::cos(yaw) * flat, up, std::sin(yaw) * flat);
        const float s = speed * (1.0f + speedJitter * (next() * 2.0f - 1.0f));
        _particles.push_back({origin, dir * s, 0.0f});
    }
}

void ParticleBurst::OnFrame() {
    const float dt = Context().GetTime().frameTime;
    for (auto &p : _particles) {
        p.age += dt;
        // Velocity changes before position, so gravity already counts in the frame it is added: at
        // -4 and a frame of 0.5 seconds, a particle at rest falls 1 unit.
        p.velocity.y += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::size_t alive = 0;
    // Compacts in place and keeps the order; alive never exceeds i, so no unread particle is
    // overwritten.
    for (std::size_t i = 0; i < _particles.size(); ++i)
        if (_particles[i].age < lifetime)
            _particles[alive++] = _particles[i];
    _particles.resize(alive);
    if (repeatEvery > 0.0f) {
        _sinceBurst += dt;
        if (_sinceBurst >= repeatEvery) {
            // At most one burst comes per frame, however long the frame was; the time beyond
            // repeatEvery is dropped.
            _sinceBurst = 0.0f;
            Emit();
        }
        // Skips the removal below: between bursts the list may be empty while the object still has
        // more to emit.
        return;
    }
    if (_particles.empty() && removeObjectWhenDone)
        Context().GetScene().Remove(Object());
}

void Follow::OnLateFrame() {
    SceneObject *followed = target.Get();
    // Without a target the object stays where it is.
    if (!followed)
        return;
    Vec3 position = followed->GetTransform().Position() + offset;
    // Keeping the object's own height discards offset.y as well. With followY on, a target at (2,
    // 1, 5) and an offset of (0, 8, -6) give (2, 9, -1).
    if (!followY)
        position.y = GetTransform().Position().y;
    GetTransform().SetPosition(position);
}

void RemoveAfterSeconds::OnFirstFrame() {
    // The scene is handed the delay, so this behaviour needs no timer or frame work of its own.
    Context().GetScene().RemoveAfter(Object(), seconds);
}

} // namespace platform
