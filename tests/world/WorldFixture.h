/*
 * Builds test levels out of the player's level text and reads the resulting scene back. A test
 * either registers the two content folders itself, or passes a placement to have the first tile
 * swapped in a copy that is loaded as level 2. The lookups then query whatever scene is current,
 * so they belong after a level load.
 */
#pragma once
// The player's fixture level with the world's own test content on top (tests/data/world).

#include "platform/core/Math.h"
#include "player/PlayerMovement.h"
#include "support/GameFixture.h"
#include "world/GroundGeneration.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class WorldFixture : public GameFixture {
protected:
    static constexpr platform::Vec2 kTouch{400.0f, 300.0f};
    static constexpr float kTileHalf = 15.0f;

    void UseWorldContent() {
        UseContentFrom(GAME_TEST_DATA "/player");
        UseContentFrom(GAME_TEST_DATA "/world");
    }

    // The player's level with the first tile placed by `placement` (JSON of a template placement).
    void LoadWithFirstTile(const std::string &placement) {
        UseWorldContent();
        std::ifstream file(GAME_TEST_DATA "/player/levels/1.json");
        std::stringstream text;
        text << file.rdbuf();
        std::string level = text.str();
        // Matched character for character, so the spacing and key order must stay identical to the
        // entry in levels/1.json.
        const std::string firstTile = R"({"name": "FirstTile", "template": "world/GroundTile"})";
        const std::size_t at = level.find(firstTile);
        // On a mismatch this fails the test and returns from this helper only, before level 2 is
        // written or loaded; the calling test body carries on.
        ASSERT_NE(at, std::string::npos);
        level.replace(at, firstTile.size(), placement);
        WriteContent("levels/2.json", level);
        LoadLevel(2);
    }

    // Dereferences the lookup unchecked, so the loaded level must contain a PlayerMovement.
    PlayerMovement &Player() { return *scene().FindSingle<PlayerMovement>(); }
    platform::Vec3 PlayerPosition() { return Player().GetTransform().Position(); }

    void Tiles(std::vector<GroundGeneration *> &out) { scene().FindAll(out); }
    std::vector<platform::SceneObject *> TilesAt(platform::Vec3 position) {
        std::vector<GroundGeneration *> tiles;
        Tiles(tiles);
        std::vector<platform::SceneObject *> found;
        // Tiles sharing a spot are all returned, so the result's size exposes duplicates. A tile
        // 0.0005 units away matches, one 0.002 away does not.
        for (GroundGeneration *tile : tiles)
            if (platform::Distance(tile->GetTransform().Position(), position) < 1e-3f)
                found.push_back(&tile->Object());
        return found;
    }
    static std::vector<std::string> ChildNames(const platform::SceneObject &object) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < object.ChildCount(); ++i)
            names.push_back(object.Child(i)->Name());
        return names;
    }
};
