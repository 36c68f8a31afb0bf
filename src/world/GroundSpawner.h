#pragma once
// The level's single maker of ground tiles: spawns a tile beside the pivot that asked and takes away the new tile's
// pivot that faces back.

#include "platform/core/Behaviour.h"
#include "platform/core/Types.h"

#include <cstddef>
#include <string>
#include <string_view>

class GroundSpawner : public platform::Behaviour {
    GAME_CLASS(GroundSpawner, platform::Behaviour)
public:
    // One tile with its GroundGeneration and its pivots as children 0 to 3: left, right, top, down.
    platform::TemplateRef groundTemplate;

    // Spawns one tile at spawnPosition grown from a pivot of that name; other names, a position that is not finite
    // and a place that already holds a tile spawn nothing.
    void SpawnNewGround(platform::Vec3 spawnPosition, const std::string &pivotName);

    platform::Result<void> CheckContent() const;

    // Where a pivot of this name grows a tile (from the pivot's position) and which child of the new tile faces
    // back to where it grew from; null for a name that grows nothing.
    struct GrowthDirection {
        const char *pivotName;
        platform::Vec3 offset;
        std::size_t backChild;
    };
    static const GrowthDirection *DirectionOf(std::string_view pivotName);

private:
    // Whether a tile lies within half a step of the place.
    bool HoldsTile(platform::Vec3 place) const;

    platform::ObjectRef _newGround;
};
