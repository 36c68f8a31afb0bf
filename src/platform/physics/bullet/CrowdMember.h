#pragma once
// What the step reads of a crowd member (a body that separation keeps apart from its layer), kept packed in a table
// indexed like the body entries: the passes over the crowd walk this table in entry order instead of every entry.

#include <btBulletDynamicsCommon.h>

namespace platform::bullet {

struct CrowdMember {
    btRigidBody *body = nullptr;
    // Its grid (index into the layer table's "separate") while it acts, else -1.
    int grid = -1;
    float radius = 0.0f;
    float halfHeight = 0.0f;
    // As the settings give Bullet the mass; a body on a MoveToPosition has none for the step.
    float inverseMass = 1.0f;
    bool fixedX = false;
    bool fixedZ = false;
    bool moving = false;
};

} // namespace platform::bullet
