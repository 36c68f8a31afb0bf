#pragma once
// What the player sees, as components: the renderer reads them each frame. Kept free of GL so game code and
// headless tests use them directly.

#include "platform/core/Behaviour.h"
#include "platform/core/Types.h"

#include <string>
#include <vector>

namespace platform {

// The standard meshes made in code, by the names content uses.
enum class MeshShape : std::uint8_t { None, Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad, Torus };
MeshShape MeshShapeNamed(std::string_view name);

// One mesh with one material, drawn with its object's world transform.
class MeshRenderer : public Component {
    GAME_CLASS(MeshRenderer, Component)
public:
    std::string mesh = "box";
    MaterialRef material;
    // Multiplies the material's colour; details such as eyes keep their own colour this way.
    Color tint{1.0f};
    bool castShadow = false;

    MeshShape Shape() const;
    Result<void> CheckContent() const;
};

// The body of a character: every BodyPart below it is drawn with the body's one material (times the part's tint),
// so replacing that material (a damage flash) recolours the whole body at once.
class BodyRenderer : public Component {
    GAME_CLASS(BodyRenderer, Component)
public:
    MaterialRef material;
    float shadowRadius = 0.0f;

    MaterialRef Material() const { return material; }
    void SetMaterial(MaterialRef value) { material = value; }
};

class BodyPart : public Component {
    GAME_CLASS(BodyPart, Component)
public:
    std::string mesh = "box";
    Color tint{1.0f};

    MeshShape Shape() const;
    Result<void> CheckContent() const;
    // The body this part belongs to: the nearest BodyRenderer on this object or above it.
    BodyRenderer *Body() const;
};

// A polyline in world space; hidden when disabled.
class LineRenderer : public Component {
    GAME_CLASS(LineRenderer, Component)
public:
    std::vector<Vec3> positions;
    float width = 0.1f;
    Color color{1.0f};

    ~LineRenderer() override;

    int PositionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int count);
    void SetPosition(int index, Vec3 position);
    bool Shown() const { return IsActive(); }
    void SetShown(bool shown) { SetEnabled(shown); }
};

// Light, fog and sky of a level; the first active one is used.
class Environment : public Component {
    GAME_CLASS(Environment, Component)
public:
    Vec3 lightDirection{0.3f, -1.0f, 0.5f};
    Color lightColor{0.8f, 0.8f, 0.8f, 1.0f};
    Color ambientColor{0.4f, 0.4f, 0.45f, 1.0f};
    Color fogColor{0.55f, 0.65f, 0.8f, 1.0f};
    float fogStart = 40.0f;
    float fogEnd = 120.0f;
    Color skyTop{0.45f, 0.6f, 0.85f, 1.0f};
    Color skyBottom{0.75f, 0.82f, 0.9f, 1.0f};
};

// A soft dark disc on the ground under a character.
class BlobShadowCaster : public Component {
    GAME_CLASS(BlobShadowCaster, Component)
public:
    float radius = 0.5f;
    float opacity = 0.45f;
};

// A burst of particles when the object appears; removes its object once the last particle is gone, so effect
// templates end themselves.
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

// Keeps its object at a target's position plus an offset, position only (the camera rig follows the player so).
class Follow : public Behaviour {
    GAME_CLASS(Follow, Behaviour)
public:
    ObjectRef target;
    Vec3 offset{0.0f};
    // Copies the target's y as well; off keeps the rig's own height.
    bool followY = true;

    void OnLateFrame() override;
};

// Removes its object after a number of seconds of game time (effects, short-lived props).
class RemoveAfterSeconds : public Behaviour {
    GAME_CLASS(RemoveAfterSeconds, Behaviour)
public:
    float seconds = 1.0f;
    void OnFirstFrame() override;
};

} // namespace platform
