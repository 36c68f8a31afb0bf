#include "world/PivotCollision.h"

#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"

GAME_REGISTER(PivotCollision) {
    c.OnePerObject();
}

void PivotCollision::OnTriggerContact(platform::Collider &other) {
    platform::SceneObject &otherPivot = other.Object();
    if (!otherPivot.Get<PivotCollision>())
        return;
    // Both pivots of the pair go. The physics layer skips the second side of a contact once the first side has asked
    // for its own removal, so this side takes the other with it: a survivor would grow a second tile where the
    // other pivot's tile already stands.
    platform::Scene &scene = Context().GetScene();
    scene.Remove(Object());
    scene.Remove(otherPivot);
}
