// The crowd's one pass over the enemies' frame checks: the same crowd as enemies stepping one by one, rows removed
// and added in the middle of a pass, and dropped rows closed up without mixing one enemy's cooldowns with another's.

#include "enemies/EnemyCrowd.h"

#include "EnemyFixture.h"
#include "enemies/DashEnemy.h"
#include "enemies/EnemyBullet.h"

#include <cmath>
#include <functional>
#include <utility>

namespace {

using platform::Vec3;

constexpr float kMoveStep = 0.05f; // moveSpeed 3 over one 1/60 s frame
constexpr float kDamage = 2.0f;    // every template's melee damage

// Made with a bullet of a shooting enemy, so inside the pass: runs what the test asks of that moment.
class MidPassProbe : public platform::Behaviour {
    GAME_CLASS(MidPassProbe, platform::Behaviour)
public:
    static inline std::function<void(platform::Scene &)> onCreate;
    void OnCreate() override {
        if (onCreate)
            std::exchange(onCreate, nullptr)(Context().GetScene());
    }
};

std::string Placement(std::string_view templ, std::string_view name, Vec3 at, std::string_view className = "",
                      std::string_view fields = "") {
    std::string text = "{\"template\": \"" + std::string(templ) + "\", \"name\": \"" + std::string(name) +
                       "\", \"position\": [" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
                       std::to_string(at.z) + "]";
    if (!fields.empty())
        text += ", \"overrides\": {\"\": {\"components\": {\"" + std::string(className) + "\": {" +
                std::string(fields) + "}}}}";
    return text + "}";
}

// One arena on its own engine, so that two runs of the same crowd start from the same clock.
class CrowdRun : public EnemyFixture {
public:
    static constexpr float kStartHealth = kPlayerHealth;
    void TestBody() override {}

    // Every kind at once, with a spawner adding more by the scripted random source; the player walks a circle and
    // the test hits the enemy nearest to it every few frames. One line per frame: each enemy's pose, the player's
    // health, the tallies and what the deaths and shots left.
    std::vector<std::vector<float>> Trace(int frames) {
        EnemySpawner::_waveNumber = 2;
        for (int i = 0; i < 40; ++i) {
            random.PushInt(i % 2);
            random.PushFloat(i % 3 == 0 ? 0.2f : 0.8f);
            random.PushInt(i % 2);
        }
        WriteContent("templates/enemies/CrowdSpiky.json", R"({"template": "enemies/Spiky", "overrides": {"": {
            "components": {"SpikyEnemy": {"shootDistance": 7, "timeToShoot": 0.7}}}}})");
        std::vector<std::string> objects = {
            R"({"id": "point0", "name": "Point0", "position": [9, 0, 0]},
               {"id": "point1", "name": "Point1", "position": [-9, 0, 3]},
               {"name": "Spawner", "components": [{"class": "EnemySpawner",
                  "enemySpawnPoints": ["#point0", "#point1"], "firstEnemy": "enemies/Fast",
                  "secondEnemies": ["enemies/Split", "enemies/CrowdSpiky"], "thirdEnemy": "enemies/Fast",
                  "fourthEnemies": ["enemies/Fast"], "bossTemplate": "enemies/Boss"}]})",
            Results()};
        const char *const kinds[][2] = {{"enemies/Fast", "FastEnemy"},
                                        {"enemies/CrowdSpiky", "SpikyEnemy"},
                                        {"enemies/Dash", "DashEnemy"},
                                        {"enemies/Split", "SplitEnemy"},
                                        {"enemies/Boss", "Boss"}};
        for (int i = 0; i < 20; ++i) {
            const float angle = 0.7f * static_cast<float>(i);
            const float radius = 2.0f + 0.5f * static_cast<float>(i % 9);
            const Vec3 at(radius * std::cos(angle), 0.0f, radius * std::sin(angle));
            const auto &kind = kinds[i % 5];
            const std::string fields = std::string(kind[1]) == "DashEnemy" ? "\"distanceToPlayerForDash\": 3" : "";
            objects.push_back(Place(kind[0], kind[1], at, fields, 40.0f * static_cast<float>(i)));
        }
        LoadArena(objects);

        std::vector<std::vector<float>> lines;
        for (int frame = 0; frame < frames; ++frame) {
            const float t = static_cast<float>(frame) * kFrame;
            MovePlayer({1.5f * std::sin(t), 0.0f, 1.5f * std::cos(0.7f * t)});
            if (frame % 5 == 0)
                HitNearest(6.0f);
            RunFrames(1);
            lines.push_back(Line());
            ExpectTheNearestOfTheScene();
        }
        return lines;
    }

private:
    // The rows' nearest enemy is the one a walk over the scene's enemies finds first, or a tie is owned up to.
    void ExpectTheNearestOfTheScene() {
        const Vec3 player = Player().GetTransform().Position();
        Enemy *scanned = nullptr;
        float best = INFINITY;
        int asNear = 0;
        for (Enemy *enemy : All<Enemy>()) {
            const Vec3 d = PositionOf(*enemy) - player;
            const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
            if (squared < best) {
                best = squared;
                scanned = enemy;
                asNear = 1;
            } else if (squared == best) {
                ++asNear;
            }
        }
        const EnemyCrowd *crowd = EnemyCrowd::Find(scene());
        const EnemyCrowd::Nearest nearest = crowd ? crowd->NearestTo(player) : EnemyCrowd::Nearest{};
        EXPECT_EQ(nearest.tied, asNear > 1);
        EXPECT_EQ(nearest.enemy, asNear > 1 ? nullptr : scanned);
    }

    void HitNearest(float damage) {
        Enemy *nearest = nullptr;
        float best = INFINITY;
        for (Enemy *enemy : All<Enemy>()) {
            const float distance = platform::Distance(PositionOf(*enemy), Player().GetTransform().Position());
            if (distance < best && !enemy->Object().RemovalPending()) {
                best = distance;
                nearest = enemy;
            }
        }
        if (nearest)
            nearest->ReceiveHit(Enemy::HitSource::PlayerBullet, damage);
    }

    std::vector<float> Line() {
        std::vector<float> line;
        for (Enemy *enemy : All<Enemy>()) {
            const Vec3 p = PositionOf(*enemy);
            const platform::Quat q = enemy->GetTransform().Rotation();
            line.insert(line.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
        line.insert(line.end(), {PlayerHealthLeft(), static_cast<float>(GameOverMenu::_kills),
                                 static_cast<float>(GameOverMenu::_money), static_cast<float>(Count("Pickup")),
                                 static_cast<float>(Count("Death")), static_cast<float>(All<EnemyBullet>().size())});
        return line;
    }
};

// The one-by-one steps are the reference: the pass must not change a thing a player would see.
TEST(EnemyCrowdTest, ACrowdOfEveryKindMatchesEnemiesSteppingOneByOne) {
    constexpr int kFrames = 400;
    std::vector<std::vector<float>> batched;
    std::vector<std::vector<float>> oneByOne;
    {
        CrowdRun run;
        batched = run.Trace(kFrames);
    }
    {
        // Back to the pass however the run ends, for the tests after this one.
        struct OneByOne {
            OneByOne() { EnemyCrowd::SetBatched(false); }
            ~OneByOne() { EnemyCrowd::SetBatched(true); }
        } oneAtATime;
        CrowdRun run;
        oneByOne = run.Trace(kFrames);
    }

    ASSERT_EQ(batched.size(), oneByOne.size());
    for (std::size_t frame = 0; frame < batched.size(); ++frame)
        ASSERT_EQ(batched[frame], oneByOne[frame]) << "first difference in frame " << frame;
    // The crowd did what the comparison is meant to cover: bites, shots, kills, splits and spawns.
    const std::vector<float> &last = batched.back();
    const float health = last[last.size() - 6];
    const float kills = last[last.size() - 5];
    EXPECT_LT(health, CrowdRun::kStartHealth - 50.0f);
    EXPECT_GE(kills, 10.0f);
    EXPECT_GT(batched.front().size(), 20u * 7u);
}

class EnemyCrowdPassTest : public EnemyFixture {
protected:
    ~EnemyCrowdPassTest() override { MidPassProbe::onCreate = nullptr; }

    Enemy &Find(std::string_view name) {
        platform::SceneObject *object = scene().FindByName(name);
        EXPECT_NE(object, nullptr) << name;
        return *object->Get<Enemy>();
    }
    EnemyCrowd &Crowd() { return EnemyCrowd::Of(scene()); }

    // A shooter whose shot in the load frame's pass makes the probe, with Before ahead of it in creation order and
    // Killed, Cleared, Original and After behind it. All but the shooter and Original stand within reach.
    void LoadShooterArena() {
        WriteContent("templates/enemies/ProbeBullet.json", R"({"name": "ProbeBullet", "components": [
            {"class": "SphereCollider", "isTrigger": true, "radius": 0.2, "layer": "EnemyBullet"},
            {"class": "EnemyBullet", "moveSpeed": 0, "damage": 0}],
            "children": [{"name": "Probe", "components": [{"class": "MidPassProbe"}]}]})");
        LoadArena({Placement("enemies/Fast", "Before", {0.0f, 0.0f, -0.5f}),
                   Placement("enemies/Spiky", "Shooter", {0.0f, 0.0f, 5.0f}, "SpikyEnemy",
                             R"("moveSpeed": 0, "shootDistance": 10, "bullet": "enemies/ProbeBullet")"),
                   Placement("enemies/Fast", "Killed", {0.5f, 0.0f, 0.0f}),
                   Placement("enemies/Fast", "Cleared", {-0.5f, 0.0f, 0.0f}),
                   Placement("enemies/Fast", "Original", {0.0f, 0.0f, 8.0f}),
                   Placement("enemies/Fast", "After", {0.0f, 0.0f, 0.5f})});
    }
};

// Removal takes effect at the frame's end: enemies removed in the middle of the pass still take their step in it (the
// bites show it), and the rows behind them go on.
TEST_F(EnemyCrowdPassTest, EnemiesRemovedInTheMiddleOfAPassStepUntilTheFrameEnds) {
    bool ran = false;
    MidPassProbe::onCreate = [&](platform::Scene &scene) {
        ran = true;
        scene.FindByName("Killed")->Get<Enemy>()->ReceiveHit(Enemy::HitSource::PlayerBullet, 100.0f);
        scene.FindByName("Cleared")->Get<Enemy>()->GameOverDeath();
        scene.FindByName("Before")->Get<Enemy>()->GameOverDeath();
    };
    LoadShooterArena();
    ASSERT_TRUE(ran) << "the shot made the probe inside the pass";
    EXPECT_EQ(Hits(kDamage), 4) << "Before bit ahead of the shot; Killed, Cleared and After behind it";
    EXPECT_EQ(GameOverMenu::_kills, 1);
    EXPECT_EQ(GameOverMenu::_money, 1);
    EXPECT_EQ(Count("Pickup"), 1);
    EXPECT_EQ(Count("Death"), 3) << "the kill's effect and two cleared off the field";
    EXPECT_EQ(scene().FindByName("Killed"), nullptr);
    EXPECT_NEAR(PositionOf(Find("Original")).z, 8.0f - kMoveStep, 1e-5f) << "the rows behind go on";

    RunFrames(1);
    EXPECT_EQ(All<Enemy>().size(), 3u);
    EXPECT_EQ(Crowd().Size(), 3u);
    EXPECT_NEAR(PositionOf(Find("Original")).z, 8.0f - 2.0f * kMoveStep, 1e-5f);
}

// Killed earlier in the frame (a bullet's contact in the physics step, or a hit between frames): a dead enemy still
// exists until the frame's end, so it takes this frame's step, and is gone from the next.
TEST_F(EnemyCrowdPassTest, AnEnemyKilledBeforeThePassActsUntilTheFrameEndsAndThenIsGone) {
    const std::string still = "\"moveSpeed\": 0";
    LoadArena({Placement("enemies/Fast", "Dead", {0.0f, 0.0f, 1.5f}, "FastEnemy", still),
               Placement("enemies/Fast", "Alive", {0.0f, 0.0f, 1.6f}, "FastEnemy", still),
               Placement("enemies/Spiky", "DeadShooter", {0.0f, 0.0f, 2.6f}, "SpikyEnemy",
                         "\"moveSpeed\": 0, \"shootDistance\": 2")});
    ASSERT_EQ(Hits(kDamage), 0);
    ASSERT_EQ(All<EnemyBullet>().size(), 0u);
    MovePlayer({0.0f, 0.0f, 0.8f});
    Find("Dead").ReceiveHit(Enemy::HitSource::PlayerBullet, 100.0f);
    Find("DeadShooter").ReceiveHit(Enemy::HitSource::PlayerBullet, 100.0f);
    RunFrames(1);
    EXPECT_EQ(Hits(kDamage), 2) << "Dead and Alive bite in the frame of the kill";
    EXPECT_EQ(All<EnemyBullet>().size(), 1u);
    EXPECT_EQ(GameOverMenu::_kills, 2);
    EXPECT_EQ(scene().FindByName("Dead"), nullptr);
    EXPECT_EQ(Crowd().Size(), 1u);
}

TEST_F(EnemyCrowdPassTest, AnEnemySpawnedDuringAPassIsFirstSteppedNextFrame) {
    const Vec3 spot(0.0f, 0.0f, -7.0f);
    MidPassProbe::onCreate = [&](platform::Scene &scene) {
        const platform::SceneObject &original = *scene.FindByName("Original");
        platform::SceneObject &copy = scene.Spawn(original, spot, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
        copy.SetName("Copy");
    };
    LoadShooterArena();
    ASSERT_NE(scene().FindByName("Copy"), nullptr);
    EXPECT_EQ(PositionOf(Find("Copy")), spot) << "not stepped in the pass that made it";
    EXPECT_NEAR(PositionOf(Find("Original")).z, 8.0f - kMoveStep, 1e-5f);
    EXPECT_EQ(Crowd().Size(), 7u);

    RunFrames(1);
    EXPECT_NEAR(PositionOf(Find("Copy")).z, spot.z + kMoveStep, 1e-5f);
    RunFrames(1);
    EXPECT_NEAR(PositionOf(Find("Copy")).z, spot.z + 2.0f * kMoveStep, 1e-5f);
    EXPECT_NEAR(PositionOf(Find("Original")).z, 8.0f - 3.0f * kMoveStep, 1e-5f) << "stepped once per frame";
}

// Thirty deaths ahead of ten biters: the table closes up, and each biter keeps its own attack cooldown.
TEST_F(EnemyCrowdPassTest, ClosingUpDroppedRowsKeepsEachEnemysCooldowns) {
    std::vector<std::string> objects;
    for (int i = 0; i < 30; ++i)
        objects.push_back(Place("enemies/Fast", "FastEnemy", {static_cast<float>(i) - 15.0f, 0.0f, 40.0f}));
    for (int i = 0; i < 10; ++i) {
        const float angle = 0.6f * static_cast<float>(i);
        objects.push_back(Place("enemies/Fast", "FastEnemy", {0.5f * std::cos(angle), 0.0f, 0.5f * std::sin(angle)}));
    }
    objects.push_back(Place("enemies/Fast", "FastEnemy", {0.0f, 0.0f, -20.0f}));
    LoadArena(objects);
    EXPECT_EQ(Hits(kDamage), 10) << "every biter bites in the load frame";
    for (Enemy *enemy : All<Enemy>())
        if (PositionOf(*enemy).z > 30.0f)
            enemy->ReceiveHit(Enemy::HitSource::PlayerBullet, 100.0f);
    EXPECT_EQ(GameOverMenu::_kills, 30);

    RunFrames(1);
    ASSERT_EQ(Crowd().Size(), 11u);
    Enemy *chaser = nullptr;
    for (Enemy *enemy : All<Enemy>())
        if (PositionOf(*enemy).z < -10.0f)
            chaser = enemy;
    ASSERT_NE(chaser, nullptr);
    const float chaserZ = PositionOf(*chaser).z;

    // 0.54 s of cooldown: 32 more frames without a bite, then all ten bite again in one frame.
    RunFrames(30);
    EXPECT_EQ(Hits(kDamage), 10);
    EXPECT_NEAR(PositionOf(*chaser).z, chaserZ + 30.0f * kMoveStep, 1e-4f);
    RunFrames(3);
    EXPECT_EQ(Hits(kDamage), 20);

    // Two hits at once on each biter: the first pushes it, the second finds its own pushback cooling down. Force
    // 500000 x 0.001 on a mass of 10 over one 0.02 s step gives 1 unit per second.
    std::vector<Enemy *> biters;
    for (Enemy *enemy : All<Enemy>())
        if (enemy != chaser)
            biters.push_back(enemy);
    for (Enemy *biter : biters) {
        biter->ReceiveHit(Enemy::HitSource::PlayerBullet, 1.0f);
        biter->ReceiveHit(Enemy::HitSource::PlayerBullet, 1.0f);
    }
    RunFrames(2);
    for (Enemy *biter : biters)
        EXPECT_NEAR(glm::length(VelocityOf(*biter)), 1.0f, 1e-3f);
    EXPECT_EQ(Crowd().Size(), 11u);
}

// Enemies exactly as near as each other are left to the scene's order; one disabled is not counted at all.
TEST_F(EnemyCrowdPassTest, TheNearestEnemyIsOneAlonePlainlyTiesAreSaidAndDisabledEnemiesAreNotCounted) {
    LoadArena({Placement("enemies/Fast", "Left", {-4.0f, 0.0f, 0.0f}),
               Placement("enemies/Fast", "Right", {4.0f, 0.0f, 0.0f}),
               Placement("enemies/Fast", "Far", {0.0f, 0.0f, 9.0f})});
    const EnemyCrowd &crowd = Crowd();
    const EnemyCrowd::Nearest tied = crowd.NearestTo(Vec3(0.0f));
    EXPECT_TRUE(tied.tied);
    EXPECT_EQ(tied.enemy, nullptr);
    const EnemyCrowd::Nearest right = crowd.NearestTo(Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(right.tied);
    EXPECT_EQ(right.enemy, &Find("Right"));
    Find("Right").SetEnabled(false);
    Find("Left").SetEnabled(false);
    EXPECT_EQ(crowd.NearestTo(Vec3(1.0f, 0.0f, 0.0f)).enemy, &Find("Far"));
}

} // namespace

GAME_REGISTER(MidPassProbe) {}
