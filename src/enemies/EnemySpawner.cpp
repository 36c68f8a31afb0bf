/*
 * Two separate paths put enemies into the level, and both take their place from DrawSpawnPoint.
 * The routine started in OnFirstFrame loops through drawing a point, choosing a template by wave,
 * spawning and waiting, while OnFrame watches a static flag and spawns the boss once it is raised.
 * With a camera set, the drawn point goes through OutsideView, which projects the screen's corners
 * onto the ground and has ExitDistance say how far from the player the place must lie. The draws
 * and dereferences rely on the conditions that CheckContent lists.
 */
#include "enemies/EnemySpawner.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/graphics/Camera.h"
#include "player/PlayerMovement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/matrix.hpp>
#include <limits>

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

// The index is used as drawn, so this needs a non-empty group, which CheckGroup demands, and a
// Range that leaves out its upper bound. The result points into the group itself and holds only
// while that vector is unchanged; SpawnEnemy uses it before it next waits.
const platform::TemplateRef *DrawMember(const std::vector<platform::TemplateRef> &group, platform::Random &random) {
    const int index = random.Range(0, static_cast<int>(group.size()));
    return &group[static_cast<std::size_t>(index)];
}

// Where the camera's four corner rays meet the level plane at `height`, as points on the ground (x, z), in order
// round the screen. A ray that never comes down to the plane ends at the far plane, which bounds the view there.
std::array<platform::Vec2, 4> ViewOnPlane(const platform::Camera &camera, float height) {
    // The inverse takes clip-space corners back to world space. The result is homogeneous, so each
    // point must be divided by its w below before it is a position.
    const platform::Mat4 toWorld = glm::inverse(camera.ProjectionMatrix() * camera.ViewMatrix());
    const platform::Vec2 corners[4] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    std::array<platform::Vec2, 4> ground{};
    for (std::size_t i = 0; i < 4; ++i) {
        const platform::Vec4 nearH = toWorld * platform::Vec4(corners[i], -1.0f, 1.0f);
        const platform::Vec4 farH = toWorld * platform::Vec4(corners[i], 1.0f, 1.0f);
        const platform::Vec3 nearPoint = platform::Vec3(nearH) / nearH.w;
        const platform::Vec3 farPoint = platform::Vec3(farH) / farH.w;
        const float rise = farPoint.y - nearPoint.y;
        // A ray level to within 1e-6 keeps s at 1, its far point, instead of dividing by almost
        // nothing. For a falling ray s is the fraction of the way down: from y 20 to y -80 with
        // the plane at 0, s = (0 - 20) / -100 = 0.2.
        float s = 1.0f;
        if (std::fabs(rise) > 1e-6f)
            s = std::clamp((height - nearPoint.y) / rise, 0.0f, 1.0f);
        const platform::Vec3 hit = nearPoint + (farPoint - nearPoint) * s;
        ground[i] = platform::Vec2(hit.x, hit.z);
    }
    return ground;
}

// Positive when b lies anticlockwise of a. Summed over the edges of a closed outline, it gives
// twice the signed area.
float Cross(platform::Vec2 a, platform::Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// How far from `from` along the unit `direction` a point has to go to be more than `margin` outside every edge of
// the view's outline it heads across, measured square to each edge, so a body of that radius seen at a slant is clear
// of the view too. Zero or less when `from` is itself outside the view.
float ExitDistance(const std::array<platform::Vec2, 4> &outline, platform::Vec2 from, platform::Vec2 direction,
                   float margin) {
    // Only the sign of this sum is used: it tells which way round the corners run on the ground,
    // which is measured here so that the outward normals hold for either winding.
    float area = 0.0f;
    for (std::size_t i = 0; i < outline.size(); ++i)
        area += Cross(outline[i], outline[(i + 1) % outline.size()]);
    // Outward is to the right of an edge for an anticlockwise outline, to the left for a clockwise one.
    const float outwardSign = area > 0.0f ? 1.0f : -1.0f;
    float nearest = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const platform::Vec2 a = outline[i];
        const platform::Vec2 edge = outline[(i + 1) % outline.size()] - a;
        const float length = std::sqrt(edge.x * edge.x + edge.y * edge.y);
        // An edge shrunk to a point has no direction, and dividing by its length would spoil the
        // normal.
        if (length < 1e-6f)
            continue;
        const platform::Vec2 outward = platform::Vec2(edge.y, -edge.x) * (outwardSign / length);
        const float towards = direction.x * outward.x + direction.y * outward.y;
        // Edges the ray runs along or away from can't be the way out, and would give a huge or
        // negative distance.
        if (towards <= 1e-6f)
            continue;
        const platform::Vec2 offset = from - a;
        const float inside = offset.x * outward.x + offset.y * outward.y;
        // Being past one edge of the convex outline is enough to be outside, so the smallest
        // distance wins. For a square from -10 to 10, a start at its centre, direction (0.6, 0.8)
        // and margin 1, the edges ahead give 11 / 0.6 = 18.3 and 11 / 0.8 = 13.75, so the result
        // is 13.75.
        nearest = std::min(nearest, (margin - inside) / towards);
    }
    // No edge ahead, as with a collapsed outline, gives -1, which OutsideView takes as a reason to
    // leave the point alone.
    return std::isfinite(nearest) ? nearest : -1.0f;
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
    c.Field("mainCamera", &EnemySpawner::mainCamera);
    c.Field("enemyHeight", &EnemySpawner::enemyHeight, platform::kDistanceRange);
    c.Field("enemyRadius", &EnemySpawner::enemyRadius, platform::kDistanceRange);
    c.RoutineNamed("SpawnEnemy", &EnemySpawner::SpawnEnemy);
    c.Check(&EnemySpawner::CheckContent);
}

void EnemySpawner::OnFirstFrame() {
    // The flag is static and outlives level loads, so a boss still asked for when the last level
    // ended would otherwise appear in this one.
    _isBossSpawned = false;
    // Set before the routine starts, because the routine reads it for each wait.
    _timeToSpawn = TimeToSpawnForLevel(Context().LevelIndex());
    StartRoutine(SpawnEnemy());
}

void EnemySpawner::OnFrame() {
    if (!_isBossSpawned)
        return;
    const platform::Vec3 position = DrawSpawnPoint();
    Context().GetScene().Spawn(*bossTemplate.root, position, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Lowering the flag makes one request give one boss. Requests raised again before this frame
    // step merge into a single spawn.
    _isBossSpawned = false;
}

// The wait comes after the spawn, so the first enemy doesn't have to sit out an interval.
platform::Routine EnemySpawner::SpawnEnemy() {
    for (;;) {
        const platform::Vec3 position = DrawSpawnPoint();
        const platform::TemplateRef *chosen = ChooseEnemy();
        // An empty pass tries again at once with a new point and a new kind, so it doesn't stretch
        // the interval. Nothing waits on this path, so every wave in ChooseEnemy must have a
        // branch that can return a template; one that gave only null would never leave this loop.
        if (!chosen)
            continue;
        Context().GetScene().Spawn(*chosen->root, position, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
        co_await platform::Wait{_timeToSpawn};
    }
}

platform::Vec3 EnemySpawner::DrawSpawnPoint() const {
    const int index = Context().GetRandom().Range(0, static_cast<int>(enemySpawnPoints.size()));
    const platform::Vec3 point = enemySpawnPoints[static_cast<std::size_t>(index)]->GetTransform().Position();
    return mainCamera ? OutsideView(point) : point;
}

// The result keeps the point's height and its bearing from the player, but not its distance: a far
// point is pulled in just as a near one is pushed out. Without a camera component or a player
// there is nothing to measure, and the point comes back as it was.
platform::Vec3 EnemySpawner::OutsideView(platform::Vec3 point) const {
    const platform::Camera *camera = mainCamera->Get<platform::Camera>();
    const PlayerMovement *player = Context().GetScene().FindSingle<PlayerMovement>();
    if (!camera || !player)
        return point;
    const platform::Vec3 centre = player->GetTransform().Position();
    const platform::Vec2 from(centre.x, centre.z);
    const platform::Vec2 offset = platform::Vec2(point.x, point.z) - from;
    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // A point on top of the player has no direction to normalise. The negated test also catches a
    // NaN length.
    if (!(length > 1e-4f))
        return point;
    const platform::Vec2 direction = offset / length;
    // Feet off screen is not enough below the view: a tall enemy's head would still show, so its top counts too.
    const float feet = ExitDistance(ViewOnPlane(*camera, point.y), from, direction, enemyRadius);
    const float head = ExitDistance(ViewOnPlane(*camera, point.y + enemyHeight), from, direction, enemyRadius);
    // The larger distance clears both planes. With the player at (0, 0), a point at (30, 40), feet
    // needing 13.75 and head 12, the enemy is placed at (8.25, 11).
    const float distance = std::max(feet, head);
    if (!(distance > 0.0f))
        return point;
    const platform::Vec2 placed = from + direction * distance;
    return platform::Vec3(placed.x, point.y, placed.y);
}

// Each test draws a fresh value, so its chance applies only to what the earlier tests let through.
// SpawnEnemy repeats null passes, so the shares among real spawns are higher than the raw chances.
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
        // With evenly spread draws the raw chances are 0.5 for the first enemy, 0.5 * 0.25 = 0.125
        // for the second group, 0.094 for the third enemy and 0.281 for null. After the retries
        // that is about 70, 17 and 13 percent of spawns.
        if (random.Value() >= 0.5f)
            return &firstEnemy;
        if (random.Value() <= 0.25f)
            return DrawMember(secondEnemies, random);
        if (random.Value() <= 0.25f)
            return &thirdEnemy;
        return nullptr;
    default:
        // Here the raw chances are 0.4, 0.15, 0.09 and 0.054, with 0.306 for null, or about 58,
        // 22, 13 and 8 percent of spawns. Any wave number outside 1 to 6 lands here.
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
    if (auto checked = CheckSet(bossTemplate, "bossTemplate"); !checked)
        return checked;
    // The camera is optional, but an object set without one would make OutsideView return every
    // point unmoved, so it is reported here.
    if (mainCamera && !mainCamera->Get<platform::Camera>())
        return platform::Error{"mainCamera: the object has no Camera to keep the spawns out of view of"};
    return platform::Success();
}
