#pragma once
// On every ground tile: when the player comes near one of the tile's pivots, asks for a new tile on that side and
// uses the pivot up.

#include "platform/core/Behaviour.h"
#include "platform/core/Types.h"

#include <vector>

class PlayerMovement;
class GroundSpawner;

class GroundGeneration : public platform::Behaviour {
    GAME_CLASS(GroundGeneration, platform::Behaviour)
public:
    // The player's distance to a pivot at or below which that pivot grows a tile.
    float distanceToSpawn = 0.0f;
    // The tile's own pivots.
    std::vector<platform::ObjectRef> pivotPoints;

    void OnFirstFrame() override;
    void OnFrame() override;
    platform::Result<void> CheckContent() const;

private:
    platform::Ref<PlayerMovement> _playerMovement;
    platform::Vec3 _spawnPosition{0.0f};
    platform::Ref<GroundSpawner> _groundSpawner;
};
