#pragma once
// Colliders give an object a shape in the physics world. A collider with no rigid body on its object or any ancestor
// is static; one on the object of a body or on a descendant of it is part of that body (the nearest one up), and
// contacts still name the collider's own object. A trigger reports the colliders it starts to overlap and never
// pushes. Sizes are in the object's space: the transform's lossy scale applies.
//
// The fields are read when the collider starts acting (and when its object's scale changes); to apply other changes
// at run time, disable and enable it.

#include "platform/core/Component.h"
#include "platform/core/Types.h"

#include <string>

namespace platform {

class BulletPhysicsWorld;
class RigidBody;

enum class ColliderShapeKind { None, Box, Sphere, Capsule };

// What a collider class contributes: the world builds the physics shape from it.
struct ColliderShape {
    ColliderShapeKind kind = ColliderShapeKind::None;
    Vec3 size{0.0f};
    float radius = 0.0f;
    float height = 0.0f;
};

class Collider : public Component {
    GAME_CLASS(Collider, Component)
public:
    bool isTrigger = false;
    std::string layer = "Default";
    Vec3 center{0.0f};

    // The body this collider is part of, or null when it is static (or not acting).
    RigidBody *AttachedBody() const;

    virtual ColliderShape Shape() const { return {}; }

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    friend class BulletPhysicsWorld;
    Result<void> CheckContent() const;
    BulletPhysicsWorld *_world = nullptr;
    int _entry = -1;
};

} // namespace platform
