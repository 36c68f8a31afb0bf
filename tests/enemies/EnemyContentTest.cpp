// What the enemies and the spawner expect of level data is refused at load, naming the field.

#include "EnemyFixture.h"

namespace {

// Drives one parameterised test from a table of broken level objects. Each row's JSON goes into a
// level 1 arena beside the player, the fixture loads it for one frame, and the loader's message
// must contain the row's text. Rows share nothing, so a new case needs only a new row.
struct ContentCase {
    const char *name;
    // Pasted as it stands into the level's objects array, so it may hold several objects parted by
    // commas, as Spawner's result does.
    std::string object;
    const char *fault;
};

// Both arguments are raw JSON arrays, so "[]" gives an empty list. "#point" refers to the id of
// the Point object placed ahead of the spawner.
std::string Spawner(const char *points, const char *fourth) {
    return std::string(R"({"id": "point", "name": "Point"},
        {"name": "Spawner", "components": [{"class": "EnemySpawner", "enemySpawnPoints": )") +
           points + R"(, "firstEnemy": "spawn/First", "secondEnemies": ["spawn/SecondA"], "thirdEnemy": "spawn/Third",
        "fourthEnemies": )" +
           fourth + R"(, "bossTemplate": "spawn/BossMarker"}]})";
}

// A zero dashSpeed is inside the 0 to 1000 range and meets a separate check, while -2 fails the
// range itself; that message begins with Object instead of the template's name.
const ContentCase kCases[] = {
    {"DashSpeedZero", EnemyFixture::Place("enemies/Dash", "DashEnemy", {}, "\"dashSpeed\": 0"),
     "Dash > DashEnemy.dashSpeed: must be greater than 0"},
    {"DashSpeedNegative", EnemyFixture::Place("enemies/Dash", "DashEnemy", {}, "\"dashSpeed\": -2"),
     "Object > DashEnemy.dashSpeed: must be between 0 and 1000, got -2"},
    {"LineShownAtStart",
     R"({"template": "enemies/Dash", "overrides": {"": {"components": {"LineRenderer": {"enabled": true}}}}})",
     "Dash > DashEnemy._lineRenderer: must start hidden"},
    {"SplitHealthZero", EnemyFixture::Place("enemies/Split", "SplitEnemy", {}, "\"splitHealth\": 0"),
     "Split > SplitEnemy.splitHealth: must be greater than 0"},
    {"NoPickup", EnemyFixture::Place("enemies/Fast", "FastEnemy", {}, "\"experienceTemplate\": null"),
     "Fast > FastEnemy.experienceTemplate: not set"},
    {"BulletWithoutEnemyBullet", EnemyFixture::Place("enemies/Spiky", "SpikyEnemy", {}, "\"bullet\": \"fx/Damage\""),
     "Spiky > SpikyEnemy.bullet: the template has no EnemyBullet"},
    {"NoBody",
     R"({"name": "Bare", "components": [{"class": "RigidBody"}, {"class": "AnimationController"},
        {"class": "FastEnemy", "damageVFX": "fx/Damage", "deathVFX": "fx/Death", "damageMaterial": "Flash",
         "experienceTemplate": "fx/Pickup"}]})",
     "Bare > FastEnemy.defaultMaterial: no BodyRenderer on child 0 of child 0"},
    {"NoFlashMaterial", EnemyFixture::Place("enemies/Fast", "FastEnemy", {}, "\"damageMaterial\": null"),
     "Fast > FastEnemy.damageMaterial: not set"},
    {"NoRigidBody",
     R"({"name": "Bare", "components": [{"class": "AnimationController"},
        {"class": "Boss", "damageVFX": "fx/Damage", "deathVFX": "fx/Death", "damageMaterial": "Flash"}],
        "children": [{"name": "Body", "components": [{"class": "BodyRenderer"}]}]})",
     "Bare > Boss.pushbackForce: the enemy's object has no RigidBody"},
    {"BulletWithoutTrigger", R"({"name": "Shot", "components": [{"class": "EnemyBullet"}]})",
     "Shot > EnemyBullet.damage: the bullet's object has no trigger collider"},
    {"NoSpawnPoints", Spawner("[]", "[\"spawn/FourthA\"]"),
     "Spawner > EnemySpawner.enemySpawnPoints: needs at least one spawn point"},
    {"EmptyFourthGroup", Spawner("[\"#point\"]", "[]"),
     "Spawner > EnemySpawner.fourthEnemies: needs at least one template"},
};

class EnemyContent : public EnemyFixture, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(EnemyContent, IsRefusedAtLoadNamingTheField) {
    const std::string fault = LoadFault({GetParam().object});
    // A substring match, so text around the fault does not matter. An arena that loads yields "",
    // where nothing is found, and the case fails.
    EXPECT_NE(fault.find(std::string("levels/1.json: ") + GetParam().fault), std::string::npos) << fault;
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Enemies, EnemyContent, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ContentCase> &info) { return info.param.name; });

} // namespace
