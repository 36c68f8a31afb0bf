/*
 * Compares the player's position with the tile's remaining pivots every frame. A pivot in reach is
 * looked up by name for its growth direction, GroundSpawner is asked for a tile at the offset
 * place, and the pivot is removed. The player and the spawner are looked up once, on the first
 * frame; lacking either, the tile never grows.
 */
#include "world/GroundGeneration.h"

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "player/PlayerMovement.h"
#include "world/GroundSpawner.h"

GAME_REGISTER(GroundGeneration) {
    c.OnePerObject();
    c.Field("distanceToSpawn", &GroundGeneration::distanceToSpawn, platform::kDistanceRange);
    c.Field("pivotPoints", &GroundGeneration::pivotPoints);
    c.Check(&GroundGeneration::CheckContent);
}

void GroundGeneration::OnFirstFrame() {
    const platform::Scene &scene = Context().GetScene();
    _playerMovement = scene.FindSingle<PlayerMovement>();
    _groundSpawner = scene.FindSingle<GroundSpawner>();
}

void GroundGeneration::OnFrame() {
    if (!_playerMovement || !_groundSpawner)
        return;
    platform::Scene &scene = Context().GetScene();
    const platform::Vec3 player = _playerMovement->GetTransform().Position();
    for (const platform::ObjectRef &pivotRef : pivotPoints) {
        platform::SceneObject *pivot = pivotRef.Get();
        // A pivot that touched another one this frame is already on its way out: growing from it would put a
        // second tile where the other pivot's tile stands or will stand.
        if (!pivot || pivot->RemovalPending())
            continue;
        const platform::Vec3 position = pivot->GetTransform().Position();
        if (platform::Distance(position, player) > distanceToSpawn)
            continue;
        const GroundSpawner::GrowthDirection *direction = GroundSpawner::DirectionOf(pivot->Name());
        // A pivot whose name is not in the direction table grows nothing and is left in place.
        if (!direction)
            continue;
        // A "PivotRight" at x = 7.5 asks for a tile at x = 22.5, with y and z unchanged.
        _spawnPosition = position + direction->offset;
        _groundSpawner->SpawnNewGround(_spawnPosition, pivot->Name());
        // SpawnNewGround returns nothing, so the pivot goes even when the spawner declined because
        // a tile already lies there; this keeps it to one request per pivot.
        scene.Remove(*pivot);
    }
}

platform::Result<void> GroundGeneration::CheckContent() const {
    for (std::size_t i = 0; i < pivotPoints.size(); ++i)
        if (!pivotPoints[i])
            return platform::Error{"pivotPoints: entry " + std::to_string(i) + " is not set"};
    return platform::Success();
}
