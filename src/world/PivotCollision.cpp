#include "world/PivotCollision.h"

#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"

GAME_REGISTER(PivotCollision) {}

void PivotCollision::OnTriggerContact(platform::Collider &other) {
    if (other.Object().Get<PivotCollision>())
        platform::Engine::Current().GetScene().Remove(Object());
}
