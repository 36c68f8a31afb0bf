// The spawner: which template each pass chooses by wave number, the interval by level index, and the boss request.

#include "EnemyFixture.h"
#include "platform/graphics/Camera.h"
#include "platform/ui/UiSystem.h"

#include <cmath>

namespace {

using platform::Vec3;

// Same order and coordinates as point0 and point1 in Spawner(); WaveCase::point indexes this
// array, so the two must change together.
constexpr Vec3 kPoints[] = {{10.0f, 0.0f, 0.0f}, {-10.0f, 0.0f, 0.0f}};

// Plain named templates stand for the enemy groups, so a spawn shows which choice a pass made.
std::string Spawner() {
    // No mainCamera is given, so a spawn lands exactly on its authored point and can be compared
    // with kPoints.
    return R"({"id": "point0", "name": "Point0", "position": [10, 0, 0]},
              {"id": "point1", "name": "Point1", "position": [-10, 0, 0]},
              {"name": "Spawner", "components": [{"class": "EnemySpawner",
                 "enemySpawnPoints": ["#point0", "#point1"], "firstEnemy": "spawn/First",
                 "secondEnemies": ["spawn/SecondA", "spawn/SecondB"], "thirdEnemy": "spawn/Third",
                 "fourthEnemies": ["spawn/FourthA", "spawn/FourthB"], "bossTemplate": "spawn/BossMarker"}]})";
}

// Holds every template name the spawner is given; one left out would make its spawns invisible to
// the counts below.
const char *const kSpawnNames[] = {"First", "SecondA", "SecondB", "Third", "FourthA", "FourthB", "BossMarker"};

class EnemySpawnerTest : public EnemyFixture {
protected:
    // The one template spawned so far, by name, or "" when there is not exactly one.
    std::string SpawnedName() const {
        std::string name;
        int total = 0;
        for (const char *candidate : kSpawnNames) {
            const int count = Count(candidate);
            total += count;
            if (count > 0)
                name = candidate;
        }
        // Two spawns give an empty string just as none does, so a pass that spawns too much fails
        // the name comparison as well.
        return total == 1 ? name : "";
    }
    int SpawnedCount() const {
        int total = 0;
        for (const char *candidate : kSpawnNames)
            total += Count(candidate);
        return total;
    }
};

// The scripted draws of one pass or more, in the order the spawner takes them. The integers are
// the point first, then the index within a group of two; a repeated pass draws its point again.
// The chances are taken one per test. The point field is the one used by the pass that finally
// spawned.
struct WaveCase {
    const char *name;
    int wave;
    std::vector<int> ints;
    std::vector<float> chances;
    const char *spawned;
    int point;
};

const WaveCase kWaveCases[] = {
    {"wave 1 draws only the point", 1, {1}, {}, "First", 1},
    {"wave 2 draws only the point", 2, {0}, {}, "First", 0},
    {"wave 3 at 0.35 takes a second", 3, {0, 1}, {0.35f}, "SecondB", 0},
    {"wave 4 above 0.35 takes the first", 4, {1}, {0.36f}, "First", 1},
    {"wave 5 at 0.5 takes the first", 5, {0}, {0.5f}, "First", 0},
    {"wave 5 then a second", 5, {0, 0}, {0.49f, 0.25f}, "SecondA", 0},
    {"wave 6 then the third", 6, {1}, {0.49f, 0.26f, 0.25f}, "Third", 1},
    // A pass that chooses nothing repeats at once with a new point; only a spawn waits.
    {"wave 5 none then first", 5, {0, 1}, {0.4f, 0.3f, 0.3f, 0.6f}, "First", 1},
    {"wave 7 at 0.4 takes the first", 7, {0}, {0.4f}, "First", 0},
    {"wave 7 then a second", 7, {1, 1}, {0.41f, 0.25f}, "SecondB", 1},
    {"wave 8 then the third", 8, {0}, {0.41f, 0.26f, 0.2f}, "Third", 0},
    {"wave 9 then a fourth", 9, {0, 1}, {0.41f, 0.26f, 0.21f, 0.15f}, "FourthB", 0},
    {"wave 7 none then first", 7, {0, 1}, {0.41f, 0.26f, 0.21f, 0.16f, 0.1f}, "First", 1},
    {"wave 0 uses the last row", 0, {1, 0}, {0.5f, 0.2f}, "SecondA", 1},
};

TEST_F(EnemySpawnerTest, TheFirstPassChoosesByTheWaveTable) {
    for (const WaveCase &c : kWaveCases) {
        SCOPED_TRACE(c.name);
        EnemySpawner::_waveNumber = c.wave;
        // The draws are queued before the load, since the first pass runs in the load's own frame.
        for (int value : c.ints)
            random.PushInt(value);
        for (float value : c.chances)
            random.PushFloat(value);
        LoadArena({Spawner()});
        EXPECT_EQ(SpawnedName(), c.spawned);
        if (!SpawnedName().empty()) {
            EXPECT_EQ(Named(c.spawned)[0]->GetTransform().Position(), kPoints[c.point]);
        }
        // An empty queue shows that the pass drew as often as scripted, and keeps leftovers from
        // shifting the draws of the next case.
        EXPECT_EQ(random.IntsLeft(), 0u);
        EXPECT_EQ(random.FloatsLeft(), 0u) << "no chance drawn beyond those its tests reach";
        // Emptied by the next case's load.
    }
}

TEST_F(EnemySpawnerTest, SpawnsOncePerIntervalOfItsLevel) {
    struct Case {
        int level;
        float interval;
    };
    // Level 4 is no playable level: it keeps level 1's pace instead of spawning every frame.
    const Case cases[] = {{1, 0.6f}, {2, 0.57f}, {3, 0.55f}, {4, 0.6f}};
    for (const Case &c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // Ten zeros are more than the two spawns of a case use. Wave 1 draws a point and no
        // chance, so no floats are needed.
        for (int i = 0; i < 10; ++i)
            random.PushInt(0);
        LoadArena({Spawner()}, c.level);
        ASSERT_EQ(SpawnedCount(), 1) << "the first spawn comes in the spawner's first frame";
        // Taken right after the frame of the first spawn, so the difference below is the wait
        // alone.
        const double start = engine->GetTime().gameTime;
        int frames = 0;
        while (SpawnedCount() == 1 && frames++ < 200)
            RunFrames(1);
        const double waited = engine->GetTime().gameTime - start;
        // The spawn comes in the first frame at or after the interval, so it may be late by less
        // than a frame. For level 2, 0.57 s is 34.2 frames: it comes in the 35th, at 0.583 s,
        // inside the window up to 0.587 s. The 1e-4 allows for rounding.
        EXPECT_GE(waited, c.interval - 1e-4);
        EXPECT_LT(waited, c.interval + kFrame);
        EXPECT_EQ(SpawnedCount(), 2);
    }
}

TEST_F(EnemySpawnerTest, AWaveChangeDuringTheWaitSetsTheNextChoice) {
    EnemySpawner::_waveNumber = 2;
    LoadArena({Spawner()});
    ASSERT_EQ(Count("First"), 1);
    // The wait is already running when the wave changes. A choice made at the start of the wait
    // would give a second First; made at its end, wave 3 with chance 0.1 takes a second, and index
    // 0 makes it SecondA.
    EnemySpawner::_waveNumber = 3;
    random.PushInt(0);
    random.PushFloat(0.1f);
    random.PushInt(0);
    // Just over one 0.6 s interval, so exactly one more spawn fits.
    RunSeconds(0.62f);
    EXPECT_EQ(Count("First"), 1);
    EXPECT_EQ(Count("SecondA"), 1);
}

TEST_F(EnemySpawnerTest, ABossRequestSpawnsOneBossEvenDuringThePause) {
    // Set before the load on purpose: the spawner must clear it on starting, or the new level
    // would open with a boss. The later request is made after the load and is honoured.
    EnemySpawner::_isBossSpawned = true;
    LoadArena({Spawner()});
    EXPECT_EQ(Count("BossMarker"), 0) << "a request left from an earlier level is dropped";
    EXPECT_FALSE(EnemySpawner::_isBossSpawned);

    engine->SetTimeScale(0.0f);
    EnemySpawner::_isBossSpawned = true;
    // The boss draws a spawn point too; 1 selects point1.
    random.PushInt(1);
    RunFrames(1);
    ASSERT_EQ(Count("BossMarker"), 1);
    EXPECT_EQ(Named("BossMarker")[0]->GetTransform().Position(), kPoints[1]);
    EXPECT_FALSE(EnemySpawner::_isBossSpawned);
    // Sixty frames would be time for an ordinary spawn at 0.6 s if the clock ran. They also show
    // that the cleared flag yields no second boss.
    RunFrames(60);
    EXPECT_EQ(Count("BossMarker"), 1);
    EXPECT_EQ(Count("First"), 1) << "ordinary spawns wait for the pause to end";
}

// Twelve directions round the player at the origin, and a camera over it as the arena's looks down at the player.
std::string SpawnerWithCamera() {
    std::string points;
    std::string refs;
    for (int i = 0; i < 12; ++i) {
        // Points lie 30 degrees apart on a circle of radius 16, starting at +z and turning towards
        // +x: point 3 is at about (16, 0, 0). The test recomputes the same angles.
        const float angle = 6.2831853f * static_cast<float>(i) / 12.0f;
        const std::string name = "Ring" + std::to_string(i);
        points += R"({"id": ")" + name + R"(", "name": ")" + name + R"(", "position": [)" +
                  std::to_string(16.0f * std::sin(angle)) + ", 0, " + std::to_string(16.0f * std::cos(angle)) + "]},\n";
        refs += std::string(i ? ", " : "") + "\"#" + name + "\"";
    }
    // The enemyHeight and enemyRadius written here must equal kHeight and kRadius in the test,
    // which measures the placement against them.
    return points + R"({"id": "camera", "name": "Camera", "position": [0, 20.3, -17.0], "rotation": [50, 0, 0],
                        "components": [{"class": "Camera", "fieldOfView": 42, "far": 180}]},
              {"name": "Spawner", "components": [{"class": "EnemySpawner", "enemySpawnPoints": [)" +
           refs + R"(], "firstEnemy": "spawn/First",
                 "secondEnemies": ["spawn/SecondA"], "thirdEnemy": "spawn/Third", "fourthEnemies": ["spawn/FourthA"],
                 "bossTemplate": "spawn/BossMarker", "mainCamera": "#camera", "enemyHeight": 4, "enemyRadius": 1.5}]})";
}

TEST_F(EnemySpawnerTest, WithTheCameraEveryEnemyAppearsJustOutsideTheViewWhateverTheScreensShape) {
    constexpr float kHeight = 4.0f;
    constexpr float kRadius = 1.5f;
    struct Screen {
        const char *name;
        int width;
        int height;
    };
    const Screen screens[] = {{"9:16", 720, 1280}, {"9:19.5", 720, 1560}, {"3:4", 960, 1280}};
    for (const Screen &screen : screens) {
        SCOPED_TRACE(screen.name);
        // Set before the load, because the first enemy is placed in the load's first frame and its
        // position depends on the screen's shape.
        ui->SetScreenSize(screen.width, screen.height);
        // Draws 0 to 11 in turn, so the spawn number is also the number of its direction.
        for (int i = 0; i < 12; ++i)
            random.PushInt(i);
        LoadArena({SpawnerWithCamera()});
        // The first spawn comes at once, then one every 0.6 s.
        RunSeconds(11 * 0.6f + 0.3f);
        const std::vector<platform::SceneObject *> spawned = Named("First");
        ASSERT_EQ(spawned.size(), 12u);
        const platform::Camera &camera = *scene().FindSingle<platform::Camera>();
        auto onScreen = [&](Vec3 world) {
            const Vec3 p = camera.WorldToScreen(world);
            // A point behind the camera can project to coordinates inside the screen, so the depth
            // must be positive as well. The borders count as visible.
            return p.z > 0.0f && p.x >= 0.0f && p.x <= static_cast<float>(screen.width) && p.y >= 0.0f &&
                   p.y <= static_cast<float>(screen.height);
        };
        // Any point of a body as tall and wide as the spawner allows for, round the spawn point, from feet to head.
        auto anyOfBodyOnScreen = [&](Vec3 at, float radius) {
            // Samples the body as a cylinder: 16 rim points, 22.5 degrees apart, at heights 0, 2
            // and 4, and then the axis at feet and head.
            for (int k = 0; k < 16; ++k) {
                const float around = 6.2831853f * static_cast<float>(k) / 16.0f;
                const Vec3 rim = at + Vec3(std::sin(around), 0.0f, std::cos(around)) * radius;
                for (float height : {0.0f, kHeight * 0.5f, kHeight})
                    if (onScreen(rim + Vec3(0.0f, height, 0.0f)))
                        return true;
            }
            return onScreen(at) || onScreen(at + Vec3(0.0f, kHeight, 0.0f));
        };
        for (std::size_t i = 0; i < spawned.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            const Vec3 at = spawned[i]->GetTransform().Position();
            EXPECT_EQ(at.y, 0.0f);
            // The 5 percent taken off the radius keeps a body that just touches the border from
            // failing through rounding.
            EXPECT_FALSE(anyOfBodyOnScreen(at, kRadius * 0.95f)) << "no part of it shows";
            // Just outside: a body twice as wide would show.
            EXPECT_TRUE(anyOfBodyOnScreen(at, kRadius * 2.0f)) << "it is farther out than it needs to be";
            // The direction is the authored point's.
            const Vec3 outwards = platform::Normalized(Vec3(at.x, 0.0f, at.z));
            const float angle = 6.2831853f * static_cast<float>(i) / 12.0f;
            EXPECT_NEAR(outwards.x, std::sin(angle), 1e-4f);
            EXPECT_NEAR(outwards.z, std::cos(angle), 1e-4f);
        }
        EXPECT_EQ(random.IntsLeft(), 0u) << "one draw per spawn, as without the camera";
    }
}

} // namespace
