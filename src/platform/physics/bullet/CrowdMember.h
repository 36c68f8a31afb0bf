#pragma once
// What the step reads of a crowd member (a body that separation keeps apart from its layer), kept packed in a table
// indexed like the body entries: the passes over the crowd walk this table in entry order instead of every entry.

#include <btBulletDynamicsCommon.h>

namespace platform::bullet {

struct CrowdMember {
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
    bool fixedX = false;
    bool fixedZ = false;
    // Bullet's damping of its velocities over one step, (1 - damping)^step, for the step it was worked out for (0:
    // not yet, or the damping has changed since).
    float decayStep = 0.0f;
    float linearDecay = 1.0f;
    float angularDecay = 1.0f;
    bool moving = false;
    // A capsule's box turns with the body's basis, a sphere's does not.
    bool boxTurns = false;
};

} // namespace platform::bullet
