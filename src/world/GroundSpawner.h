#pragma once
// The level's single maker of ground tiles: spawns a tile beside the pivot that asked and takes away the new tile's
// pivot that faces back.

#include "platform/core/Behaviour.h"
#include "platform/core/Types.h"

#include <string>

class GroundSpawner : public platform::Behaviour {
    GAME_CLASS(GroundSpawner, platform::Behaviour)
public:
    // One tile with its GroundGeneration and its pivots as children 0 to 3: left, right, top, down.
    platform::TemplateRef groundTemplate;

    // Spawns one tile at spawnPosition grown from a pivot of that name; other names spawn nothing.
    void SpawnNewGround(platform::Vec3 spawnPosition, const std::string &pivotName);

    platform::Result<void> CheckContent() const;

private:
    platform::ObjectRef _newGround;
};
