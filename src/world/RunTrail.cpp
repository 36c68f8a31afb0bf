#include "world/RunTrail.h"

#include "enemies/DashEnemy.h"
#include "platform/core/Engine.h"
#include "player/PlayerMovement.h"

namespace {
// A fixed world height just above the ground, whatever the height of what the trail follows.
constexpr float kTrailHeight = 0.25f;

void PlaceUnder(platform::Transform &trail, platform::Vec3 followed) {
    trail.SetPosition(platform::Vec3(followed.x, kTrailHeight, followed.z));
}
} // namespace

GAME_REGISTER(RunTrail) {
    c.OnePerObject();
    c.Field("followPlayer", &RunTrail::followPlayer);
    c.Field("followEnemy", &RunTrail::followEnemy);
    c.Check(&RunTrail::CheckContent);
}

void RunTrail::OnFirstFrame() {
    if (followPlayer)
        _playerMovement = Context().GetScene().FindSingle<PlayerMovement>();
    if (followEnemy) {
        const platform::SceneObject *parent = Object().Parent();
        _dashEnemy = parent ? parent->Get<DashEnemy>() : nullptr;
        // Detached so that it no longer turns with the enemy; it keeps its world position.
        Object().SetParent(nullptr, true);
    }
}

void RunTrail::OnFrame() {
    if (followPlayer)
        if (const PlayerMovement *player = _playerMovement.Get())
            PlaceUnder(GetTransform(), player->GetTransform().Position());
    if (!followEnemy)
        return;
    const DashEnemy *enemy = _followed.Get(_dashEnemy);
    if (!enemy) {
        Context().GetScene().Remove(Object());
        return;
    }
    PlaceUnder(GetTransform(), enemy->GetTransform().Position());
    ShownPart().SetOwnActive(enemy->_inDash);
}

platform::SceneObject &RunTrail::ShownPart() {
    // An object's memory stays in its slot: while the object there has the id, it is the part.
    if (!_shownPart || _shownPart->Id() != _shownPartId) {
        _shownPart = Object().Child(0);
        _shownPartId = _shownPart->Id();
    }
    return *_shownPart;
}

platform::Result<void> RunTrail::CheckContent() const {
    if (followEnemy && Object().ChildCount() == 0)
        return platform::Error{"followEnemy: the trail needs its visible trail as child 0 to show during a dash"};
    return platform::Success();
}
