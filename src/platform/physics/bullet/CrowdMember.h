#pragma once
// What the step reads of a crowd member (a body that separation keeps apart from its layer), kept packed in a table
// indexed like the body entries: the passes over the crowd walk this table in entry order instead of every entry.
//
// A member's pose, linear velocity and total force live here, not in its btRigidBody, so that the passes read one
// row a member instead of several lines of a large Bullet object. The body gets them (Hold) only while Bullet must
// answer for the member: while it is paired with something outside the crowd, from the broadphase to the solver; for
// the whole of a step that is not the plain one; while it is on a MoveToPosition; and for good while it can turn
// (its rotation is not frozen, or it was given an angular velocity). The angular velocity stays in the body.

#include <btBulletDynamicsCommon.h>

namespace platform::bullet {

struct CrowdMember {
    // While the member is not held: its Bullet pose (basis rows, then origin, without the unused fourth lane of
    // Bullet's vectors), linear velocity and total force (with the linear factor applied, as applyCentralForce
    // keeps it).
    float basis[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float origin[3] = {0, 0, 0};
    btVector3 linearVelocity{0, 0, 0};
    btVector3 totalForce{0, 0, 0};
    // What applyGravity adds to the force each step: the body's gravity times its linear factor.
    btVector3 gravityForce{0, 0, 0};
    btRigidBody *body = nullptr;
    // Its broadphase proxy while it acts: the first pass writes its box there, and asks for it a few members ahead
    // (the proxies sit wherever the heap had room).
    btBroadphaseProxy *proxy = nullptr;
    // Its grid (index into the layer table's "separate") while it acts, else -1.
    int grid = -1;
    // Its circle and half height in the grid. They are also the half size of its shape's box as Bullet's getAabb
    // works it out, (radius, halfHeight, radius) in the shape's frame: a sphere's radius is its margin, and a
    // capsule's half height its radius plus half its segment.
    float radius = 0.0f;
    float halfHeight = 0.0f;
    // As the settings give Bullet the mass; a body on a MoveToPosition has none for the step.
    float inverseMass = 1.0f;
    // Bullet's damping of its velocities over one step, (1 - damping)^step, for the step it was worked out for (0:
    // not yet, or the damping has changed since).
    float decayStep = 0.0f;
    float linearDecay = 1.0f;
    float angularDecay = 1.0f;
    // One bit each: the table is one row per body entry, kept small.
    bool fixedX : 1 = false;
    bool fixedY : 1 = false;
    bool fixedZ : 1 = false;
    bool moving : 1 = false;
    // A capsule's box turns with the body's basis, a sphere's does not.
    bool boxTurns : 1 = false;
    // Its rotation is not frozen: Bullet keeps its state.
    bool turns : 1 = false;
    // The body has its state (see above), not this row.
    bool held : 1 = true;
    // Not DISABLE_SIMULATION (nothing of the crowd sleeps).
    bool active : 1 = true;
    // Touched by a contact the solver handled this step (it has added the member's forces).
    bool inContact : 1 = false;

    // In the table and not held: the row is where its state is.
    bool InRow() const { return grid >= 0 && !held; }
    btTransform RowPose() const {
        return btTransform(
            btMatrix3x3(basis[0], basis[1], basis[2], basis[3], basis[4], basis[5], basis[6], basis[7], basis[8]),
            RowOrigin());
    }
    btVector3 RowOrigin() const { return btVector3(origin[0], origin[1], origin[2]); }
    void SetRowPose(const btTransform &pose) {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                basis[row * 3 + column] = pose.getBasis()[row][column];
        SetRowOrigin(pose.getOrigin());
    }
    void SetRowOrigin(const btVector3 &to) {
        origin[0] = to.x();
        origin[1] = to.y();
        origin[2] = to.z();
    }
    // The origin wherever it is.
    btVector3 Origin() const { return held ? body->getWorldTransform().getOrigin() : RowOrigin(); }
    void SetOriginXZ(float x, float z) {
        if (!held) {
            origin[0] = x;
            origin[2] = z;
            return;
        }
        btVector3 &to = body->getWorldTransform().getOrigin();
        to.setX(x);
        to.setZ(z);
    }
    const void *PoseAddress() const { return held ? static_cast<const void *>(&body->getWorldTransform()) : origin; }
    btVector3 LinearFactor() const { return btVector3(fixedX ? 0 : 1, fixedY ? 0 : 1, fixedZ ? 0 : 1); }

    // The body gets the member's state for Bullet to read and write.
    void Hold() {
        if (!InRow())
            return;
        // Where a step on Bullet's own path sweeps its box from.
        const btTransform pose = RowPose();
        body->setWorldTransform(pose);
        body->setInterpolationWorldTransform(pose);
        body->setLinearVelocity(linearVelocity);
        // Bullet has no setter for the force, and adding it to a cleared one would turn -0 into +0.
        const_cast<btVector3 &>(body->getTotalForce()) = totalForce;
        held = true;
    }

    // The state goes back to the row, unless Bullet must keep it.
    void Settle() {
        if (grid < 0 || !held || moving || turns || !body->getAngularVelocity().isZero())
            return;
        SetRowPose(body->getWorldTransform());
        linearVelocity = body->getLinearVelocity();
        totalForce = body->getTotalForce();
        active = body->isActive();
        held = false;
    }
};

} // namespace platform::bullet
