#pragma once
// A rigid body: the object and its colliders (on it and on its descendants) move as one in the physics world.
//
// Dynamic bodies integrate velocity, gravity and forces, are pushed by contacts, and write their pose back to the
// transform after each physics step. Code may still set the transform: the body is teleported there before the next
// step and keeps its velocity (enemies set their position every frame while a pushback velocity carries them).
// Kinematic bodies follow their transform and push dynamic ones without being pushed. Bodies never fall asleep.
//
// The level-data fields are applied before every physics step, so game code may change them at run time.

#include "platform/core/Component.h"
#include "platform/core/Types.h"

class btRigidBody;

namespace platform {

class BulletPhysicsWorld;

class RigidBody : public Component {
    GAME_CLASS(RigidBody, Component)
public:
    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;
    // Velocity decays by a factor of e^-drag per second (0: no decay).
    float linearDrag = 0.0f;
    float angularDrag = 0.05f;
    bool freezePositionX = false;
    bool freezePositionY = false;
    bool freezePositionZ = false;
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;

    // World-space linear velocity in units per second; zero when the body is not in a physics world.
    Vec3 Velocity() const;
    // Frozen position axes stay zero.
    void SetVelocity(Vec3 velocity);
    // World-space angular velocity in radians per second.
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 velocity);

    // The object's pose as the body has it (the transform's, once written back).
    Vec3 Position() const;
    Quat Rotation() const;

    // The body reaches `position` in this physics step, moved as a kinematic body (pushing dynamic ones on the way;
    // static colliders do not stop it) and its velocity is otherwise left as it was. Call it from a physics step.
    void MoveToPosition(Vec3 position);

    // A continuous force in newtons: the next physics step changes the velocity by force * step / mass (frozen axes
    // excepted). Ignored by kinematic bodies.
    void AddForce(Vec3 force);

    bool InWorld() const { return _body != nullptr; }

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    friend class BulletPhysicsWorld;
    Result<void> CheckContent() const;

    BulletPhysicsWorld *_world = nullptr;
    int _entry = -1;
    // Owned by the world; valid while the body acts.
    btRigidBody *_body = nullptr;
    Vec3 _moveTarget{0.0f};
    bool _movePending = false;
};

} // namespace platform
