#include "WorldFixture.h"
#include "world/GroundSpawner.h"

#include <limits>
#include <map>
#include <utility>

using platform::Vec2;
using platform::Vec3;

namespace {

class GroundGrowthTest : public WorldFixture {
protected:
    // Whether some tile lies under the player's (x, z).
    bool GroundUnderPlayer() {
        const Vec3 player = PlayerPosition();
        Tiles(_tiles);
        for (const GroundGeneration *tile : _tiles) {
            const Vec3 centre = tile->GetTransform().Position();
            if (std::fabs(player.x - centre.x) <= kTileHalf && std::fabs(player.z - centre.z) <= kTileHalf)
                return true;
        }
        return false;
    }

    // Steers with the joystick (already pressed at kTouch) until the player has passed `target` along `axis`,
    // checking in every frame that the player stands on ground. Returns the frames it took.
    int WalkTo(Vec2 stick, int axis, float target) {
        DragTo(kTouch + stick * 100.0f);
        const float start = PlayerPosition()[axis];
        const float sign = target > start ? 1.0f : -1.0f;
        int frames = 0;
        while ((target - PlayerPosition()[axis]) * sign > 0.0f && frames < 10000) {
            RunFrames(1);
            ++frames;
            if (!GroundUnderPlayer()) {
                ADD_FAILURE() << "no ground under the player at " << PlayerPosition().x << ", " << PlayerPosition().z;
                return frames;
            }
        }
        return frames;
    }

    // Tile places holding more than one tile.
    std::vector<std::pair<int, int>> DoubledPlaces() {
        Tiles(_tiles);
        std::map<std::pair<int, int>, int> count;
        for (const GroundGeneration *tile : _tiles) {
            const Vec3 p = tile->GetTransform().Position();
            ++count[{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.z))}];
        }
        std::vector<std::pair<int, int>> doubled;
        for (const auto &[place, n] : count)
            if (n > 1)
                doubled.push_back(place);
        return doubled;
    }

    std::size_t TileCount() {
        Tiles(_tiles);
        return _tiles.size();
    }

private:
    std::vector<GroundGeneration *> _tiles;
};

TEST_F(GroundGrowthTest, GrowsOnAllFourSidesAsThePlayerWalks200UnitsEachWay) {
    UseWorldContent();
    LoadLevel(1);
    Player().moveSpeed = 30.0f;
    Press(kTouch);
    struct Leg {
        const char *name;
        Vec2 stick;
        int axis;
        float sign;
    };
    const Leg legs[] = {
        {"right", {1.0f, 0.0f}, 0, 1.0f},
        {"left", {-1.0f, 0.0f}, 0, -1.0f},
        {"forward", {0.0f, 1.0f}, 2, 1.0f},
        {"back", {0.0f, -1.0f}, 2, -1.0f},
    };
    for (const Leg &leg : legs) {
        SCOPED_TRACE(leg.name);
        WalkTo(leg.stick, leg.axis, 200.0f * leg.sign);
        Vec3 farEnd(0.0f);
        farEnd[leg.axis] = 210.0f * leg.sign;
        EXPECT_EQ(TilesAt(farEnd).size(), 1u);
        // Walking back over old ground grows nothing: its pivots are used up.
        const std::size_t grown = TileCount();
        WalkTo(-leg.stick, leg.axis, 0.0f);
        EXPECT_EQ(TileCount(), grown);
    }
    EXPECT_TRUE(DoubledPlaces().empty());
}

// Where two tiles both have a pivot facing one empty place, a player who comes within reach of both pivots in the
// same frame step would grow two tiles there (the pivots' contact that keeps them apart only comes with the next
// physics step): the spawner sees the first tile and grows no second one. The first frame grows the four neighbours
// of the first tile; walking the diagonal then nears the top pivot of the right-hand tile and the right pivot of
// the top tile at once.
TEST_F(GroundGrowthTest, TwoPivotsReachedInOneFrameGrowOneTileInTheirPlace) {
    UseWorldContent();
    LoadLevel(1);
    ASSERT_EQ(TileCount(), 5u);
    Press(kTouch);
    DragTo(kTouch + Vec2(100.0f, 100.0f));
    for (int frame = 0; frame < 600 && TileCount() == 5u; ++frame)
        RunFrames(1);
    EXPECT_EQ(TileCount(), 6u);
    EXPECT_EQ(TilesAt({30.0f, 0.0f, 30.0f}).size(), 1u);
}

// A place that holds a tile, or one past the range of floats, grows nothing: a position too large to move by a step
// would otherwise get a new tile in every frame.
TEST_F(GroundGrowthTest, APlaceHoldingATileOrNotFiniteGrowsNothing) {
    UseWorldContent();
    LoadLevel(1);
    ASSERT_EQ(TileCount(), 5u);
    GroundSpawner &spawner = *scene().FindSingle<GroundSpawner>();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char *name;
        Vec3 place;
    } refused[] = {
        {"the first tile's place", {0.0f, 0.0f, 0.0f}},
        {"a neighbour's place, a little off", {30.0f, 0.5f, -3.0f}},
        {"infinitely far", {inf, 0.0f, 0.0f}},
        {"not a number", {0.0f, nan, 0.0f}},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        spawner.SpawnNewGround(c.place, "PivotRight");
        RunFrames(1);
        EXPECT_EQ(TileCount(), 5u);
    }
    spawner.SpawnNewGround({1e30f, 0.0f, 0.0f}, "PivotRight");
    RunFrames(1);
    EXPECT_EQ(TileCount(), 6u) << "a free, finite place still grows";
    spawner.SpawnNewGround({1e30f + 15.0f, 0.0f, 0.0f}, "PivotRight");
    RunFrames(1);
    EXPECT_EQ(TileCount(), 6u) << "a step of 15 no longer moves a position of 1e30";
}

TEST_F(GroundGrowthTest, APivotGrowsWithinDistanceToSpawnCountingHeight) {
    LoadWithFirstTile(R"({"name": "FirstTile", "template": "world/GroundTile",
        "overrides": {"": {"components": {"GroundGeneration": {"distanceToSpawn": 0}}}}})");
    GroundGeneration &first = *scene().FindSingle<GroundGeneration>();
    const Vec3 pivot = first.pivotPoints[1]->GetTransform().Position();
    const float reach = platform::Distance(pivot, PlayerPosition());
    // The player stands above the ground: its height counts.
    ASSERT_GT(reach, kTileHalf);
    first.distanceToSpawn = std::nextafter(reach, 0.0f);
    RunFrames(1);
    EXPECT_EQ(TileCount(), 1u);
    // All four pivots are this far from the player in the middle: each grows its tile.
    first.distanceToSpawn = reach;
    RunFrames(1);
    EXPECT_EQ(TilesAt({30.0f, 0.0f, 0.0f}).size(), 1u);
    EXPECT_EQ(TileCount(), 5u);
}

TEST_F(GroundGrowthTest, NewTilesLoseThePivotFacingBackAndUnknownNamesNeverGrow) {
    LoadWithFirstTile(R"({"name": "FirstTile", "template": "world/GroundTile",
        "overrides": {"": {"components": {"GroundGeneration": {"distanceToSpawn": 0}}}}})");
    GroundGeneration &first = *scene().FindSingle<GroundGeneration>();
    first.pivotPoints[2]->SetName("PivotNorth");
    first.distanceToSpawn = 100.0f;
    RunFrames(2);
    struct Case {
        const char *name;
        Vec3 place;
        std::vector<std::string> pivots;
    };
    const Case cases[] = {
        {"grown to the left", {-30.0f, 0.0f, 0.0f}, {"PivotLeft", "PivotTop", "PivotDown"}},
        {"grown to the right", {30.0f, 0.0f, 0.0f}, {"PivotRight", "PivotTop", "PivotDown"}},
        {"grown downwards", {0.0f, 0.0f, -30.0f}, {"PivotLeft", "PivotRight", "PivotDown"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto tiles = TilesAt(c.place);
        ASSERT_EQ(tiles.size(), 1u);
        EXPECT_EQ(ChildNames(*tiles[0]), c.pivots);
    }
    EXPECT_TRUE(TilesAt({0.0f, 0.0f, 30.0f}).empty());
    EXPECT_EQ(ChildNames(*TilesAt({0.0f, 0.0f, 0.0f})[0]), std::vector<std::string>{"PivotNorth"});
}

TEST_F(GroundGrowthTest, TouchingPivotsRemoveEachOther) {
    // A second tile placed beside the first: their shared edge's pivots sit on one point.
    LoadWithFirstTile(R"({"name": "FirstTile", "template": "world/GroundTile",
        "overrides": {"": {"components": {"GroundGeneration": {"distanceToSpawn": 0}}}}},
      {"name": "SecondTile", "template": "world/GroundTile", "position": [30, 0, 0],
        "overrides": {"": {"components": {"GroundGeneration": {"distanceToSpawn": 0}}}}})");
    RunFrames(3);
    EXPECT_EQ(ChildNames(*TilesAt({0.0f, 0.0f, 0.0f})[0]),
              (std::vector<std::string>{"PivotLeft", "PivotTop", "PivotDown"}));
    EXPECT_EQ(ChildNames(*TilesAt({30.0f, 0.0f, 0.0f})[0]),
              (std::vector<std::string>{"PivotRight", "PivotTop", "PivotDown"}));
}

} // namespace
