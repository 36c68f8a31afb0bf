#include "world/GroundSpawner.h"

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "world/GroundGeneration.h"

#include <array>
#include <cmath>

namespace {

// Tiles grow in fixed steps; content lays tiles and pivots out so that a tile this far beyond a pivot meets its
// neighbour.
constexpr float kGroundStep = 15.0f;

// In the order the tile template holds its pivots as children 0 to 3, which is also the order names are compared.
constexpr std::array<GroundSpawner::GrowthDirection, 4> kDirections{{
    {"PivotLeft", {-kGroundStep, 0.0f, 0.0f}, 1},
    {"PivotRight", {kGroundStep, 0.0f, 0.0f}, 0},
    {"PivotTop", {0.0f, 0.0f, kGroundStep}, 3},
    {"PivotDown", {0.0f, 0.0f, -kGroundStep}, 2},
}};

} // namespace

GAME_REGISTER(GroundSpawner) {
    c.OnePerObject();
    c.Field("groundTemplate", &GroundSpawner::groundTemplate);
    c.Check(&GroundSpawner::CheckContent);
}

const GroundSpawner::GrowthDirection *GroundSpawner::DirectionOf(std::string_view pivotName) {
    for (const GrowthDirection &direction : kDirections)
        if (pivotName == direction.pivotName)
            return &direction;
    return nullptr;
}

void GroundSpawner::SpawnNewGround(platform::Vec3 spawnPosition, const std::string &pivotName) {
    const GrowthDirection *direction = DirectionOf(pivotName);
    if (!direction)
        return;
    // Past the range of floats, or where a tile already lies, a tile would land on the same place again and again
    // (positions that large no longer move by a step of 15): one tile a frame until memory runs out.
    if (!std::isfinite(spawnPosition.x) || !std::isfinite(spawnPosition.y) || !std::isfinite(spawnPosition.z) ||
        HoldsTile(spawnPosition))
        return;
    platform::Scene &scene = Context().GetScene();
    platform::SceneObject &tile =
        scene.Spawn(*groundTemplate.root, spawnPosition, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    _newGround = &tile;
    scene.Remove(*tile.Child(direction->backChild));
}

bool GroundSpawner::HoldsTile(platform::Vec3 place) const {
    bool held = false;
    Context().GetScene().ForEach<GroundGeneration>([&](const GroundGeneration &tile) {
        held = held || platform::Distance(tile.GetTransform().Position(), place) < kGroundStep * 0.5f;
    });
    return held;
}

platform::Result<void> GroundSpawner::CheckContent() const {
    if (!groundTemplate)
        return platform::Error{"groundTemplate: not set"};
    const platform::SceneObject &tile = *groundTemplate.root;
    if (!tile.Get<GroundGeneration>())
        return platform::Error{"groundTemplate: the tile has no GroundGeneration"};
    if (tile.ChildCount() < kDirections.size())
        return platform::Error{"groundTemplate: the tile needs its four pivots as children 0 to 3, it has " +
                               std::to_string(tile.ChildCount()) + " children"};
    for (std::size_t i = 0; i < kDirections.size(); ++i)
        if (tile.Child(i)->Name() != kDirections[i].pivotName)
            return platform::Error{"groundTemplate: child " + std::to_string(i) + " is \"" + tile.Child(i)->Name() +
                                   "\", expected \"" + kDirections[i].pivotName + "\""};
    return platform::Success();
}
