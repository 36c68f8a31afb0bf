#include "enemies/EnemySpawner.h"

#include "platform/core/Engine.h"

namespace {
// Seconds between two spawns in the playable levels 1, 2 and 3.
constexpr float kLevel1TimeToSpawn = 0.6f;
constexpr float kLevel2TimeToSpawn = 0.57f;
constexpr float kLevel3TimeToSpawn = 0.55f;

float TimeToSpawnForLevel(int levelIndex) {
    switch (levelIndex) {
    case 2:
        return kLevel2TimeToSpawn;
    case 3:
        return kLevel3TimeToSpawn;
    default:
        // Level 1's pace for any other level: an interval of 0 would spawn an enemy every frame.
        return kLevel1TimeToSpawn;
    }
}

const platform::TemplateRef *DrawMember(const std::vector<platform::TemplateRef> &group, platform::Random &random) {
    const int index = random.Range(0, static_cast<int>(group.size()));
    return &group[static_cast<std::size_t>(index)];
}

platform::Result<void> CheckSet(const platform::TemplateRef &templ, const char *field) {
    if (!templ)
        return platform::Error{std::string(field) + ": not set"};
    return platform::Success();
}

platform::Result<void> CheckGroup(const std::vector<platform::TemplateRef> &group, const char *field) {
    if (group.empty())
        return platform::Error{std::string(field) + ": needs at least one template"};
    for (std::size_t i = 0; i < group.size(); ++i)
        if (!group[i])
            return platform::Error{std::string(field) + ": element " + std::to_string(i) + " is not set"};
    return platform::Success();
}
} // namespace

GAME_REGISTER(EnemySpawner) {
    c.OnePerObject();
    c.Field("enemySpawnPoints", &EnemySpawner::enemySpawnPoints);
    c.Field("firstEnemy", &EnemySpawner::firstEnemy);
    c.Field("secondEnemies", &EnemySpawner::secondEnemies);
    c.Field("thirdEnemy", &EnemySpawner::thirdEnemy);
    c.Field("fourthEnemies", &EnemySpawner::fourthEnemies);
    c.Field("bossTemplate", &EnemySpawner::bossTemplate);
    c.RoutineNamed("SpawnEnemy", &EnemySpawner::SpawnEnemy);
    c.Check(&EnemySpawner::CheckContent);
}

void EnemySpawner::OnFirstFrame() {
    _isBossSpawned = false;
    _timeToSpawn = TimeToSpawnForLevel(Context().LevelIndex());
    StartRoutine(SpawnEnemy());
}

void EnemySpawner::OnFrame() {
    if (!_isBossSpawned)
        return;
    const platform::Vec3 position = DrawSpawnPoint();
    Context().GetScene().Spawn(*bossTemplate.root, position, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    _isBossSpawned = false;
}

platform::Routine EnemySpawner::SpawnEnemy() {
    for (;;) {
        const platform::Vec3 position = DrawSpawnPoint();
        const platform::TemplateRef *chosen = ChooseEnemy();
        if (!chosen)
            continue;
        Context().GetScene().Spawn(*chosen->root, position, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
        co_await platform::Wait{_timeToSpawn};
    }
}

platform::Vec3 EnemySpawner::DrawSpawnPoint() const {
    const int index = Context().GetRandom().Range(0, static_cast<int>(enemySpawnPoints.size()));
    return enemySpawnPoints[static_cast<std::size_t>(index)]->GetTransform().Position();
}

const platform::TemplateRef *EnemySpawner::ChooseEnemy() const {
    platform::Random &random = Context().GetRandom();
    switch (_waveNumber) {
    case 1:
    case 2:
        return &firstEnemy;
    case 3:
    case 4:
        return random.Value() <= 0.35f ? DrawMember(secondEnemies, random) : &firstEnemy;
    case 5:
    case 6:
        if (random.Value() >= 0.5f)
            return &firstEnemy;
        if (random.Value() <= 0.25f)
            return DrawMember(secondEnemies, random);
        if (random.Value() <= 0.25f)
            return &thirdEnemy;
        return nullptr;
    default:
        if (random.Value() <= 0.4f)
            return &firstEnemy;
        if (random.Value() <= 0.25f)
            return DrawMember(secondEnemies, random);
        if (random.Value() <= 0.2f)
            return &thirdEnemy;
        if (random.Value() <= 0.15f)
            return DrawMember(fourthEnemies, random);
        return nullptr;
    }
}

platform::Result<void> EnemySpawner::CheckContent() const {
    if (enemySpawnPoints.empty())
        return platform::Error{"enemySpawnPoints: needs at least one spawn point"};
    for (std::size_t i = 0; i < enemySpawnPoints.size(); ++i)
        if (!enemySpawnPoints[i])
            return platform::Error{"enemySpawnPoints: element " + std::to_string(i) + " is not set"};
    if (auto checked = CheckSet(firstEnemy, "firstEnemy"); !checked)
        return checked;
    if (auto checked = CheckGroup(secondEnemies, "secondEnemies"); !checked)
        return checked;
    if (auto checked = CheckSet(thirdEnemy, "thirdEnemy"); !checked)
        return checked;
    if (auto checked = CheckGroup(fourthEnemies, "fourthEnemies"); !checked)
        return checked;
    return CheckSet(bossTemplate, "bossTemplate");
}
