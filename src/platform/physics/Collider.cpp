/*
 * Ties a collider's active state to the Bullet world: activation adds it, and deactivation removes
 * it through the _world pointer, which also decides whether AttachedBody has anything to look up.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/BulletPhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace platform {

GAME_REGISTER(Collider) {
    c.OnePerObject();
    c.Field("isTrigger", &Collider::isTrigger);
    c.Field("layer", &Collider::layer);
    c.Field("center", &Collider::center, kOffsetRange);
    c.Check(&Collider::CheckContent);
}

Result<void> Collider::CheckContent() const {
    // Shape() is virtual, so this passes for derived classes that return a real kind and fails for
    // the base class's None.
    if (Shape().kind == ColliderShapeKind::None)
        return Error{"a plain Collider has no shape: use BoxCollider, SphereCollider or CapsuleCollider"};
    if (layer.empty())
        return Error{"layer must name a collision layer"};
    return Success();
}

RigidBody *Collider::AttachedBody() const {
    return _world ? _world->BodyOf(*this) : nullptr;
}

void Collider::OnActivated() {
    if (!HasContext())
        return;
    if (BulletPhysicsWorld *world = BulletPhysicsWorld::Of(Context()))
        world->AddCollider(*this);
}

void Collider::OnDeactivated() {
    if (_world)
        _world->RemoveCollider(*this);
}

} // namespace platform
