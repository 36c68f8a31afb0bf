// The physics of a crowd as the game has it: N enemies (dynamic capsules, rotation frozen) packed around the player,
// their positions set towards the player every frame and every tenth pushed back by a force, while 50 bullet
// triggers fly through the crowd and the player moves by MoveToPosition. It runs once through the bridge (scene
// objects, components, BulletPhysicsWorld, contact delivery to behaviours), once more through the bridge with the
// enemies' layer kept apart by separation instead of contacts ("grid", as content/physics.json has it), and once
// written directly against Bullet with the same shapes and settings, so the ratio shows what the bridge itself costs.
//
// Timing: the variants live in one child process and take their steps in turn (which goes first rotates), so
// the machine's load falls on all alike. Memory: each variant alone in its own child process, so the peak resident
// memory it reports (ru_maxrss) is its own. Reported: median and p95 milliseconds per physics step (the frame's
// position updates, the step and the contacts), heap allocations per step once warm (malloc and operator new alike),
// peak memory, touching pairs per step.

#include "AllocationCounter.h"
#include "app/ChildProcess.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/physics/BulletPhysicsWorld.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

constexpr float kStep = Time::kPhysicsStep;
constexpr float kEnemyRadius = 0.5f;
constexpr float kEnemyHeight = 2.0f;
const Vec3 kEnemyCenter(0.0f, 1.0f, 0.0f);
// Closer than two radii: the crowd is packed and every enemy touches its neighbours.
constexpr float kSpacing = 0.9f;
constexpr float kEnemySpeed = 3.5f;
// A pushback of 1 m/s on a unit mass, fading with the enemies' drag, so the crowd stays packed.
constexpr float kPushbackForce = 50.0f;
constexpr float kEnemyDrag = 5.0f;
constexpr int kBullets = 50;
constexpr float kBulletRadius = 0.2f;
constexpr float kBulletSpeed = 20.0f;
constexpr float kPlayerCircle = 2.0f;

class CrowdEnemy : public Behaviour {
    GAME_CLASS(CrowdEnemy, Behaviour)
public:
    int stays = 0;
    void OnCollisionStay(Collider &) override { ++stays; }
};

class CrowdBullet : public Behaviour {
    GAME_CLASS(CrowdBullet, Behaviour)
public:
    int hits = 0;
    void OnTriggerContact(Collider &) override { ++hits; }
};

GAME_REGISTER(CrowdEnemy) {}
GAME_REGISTER(CrowdBullet) {}

// A square grid around the player, nearest cells first, leaving the player room.
std::vector<Vec3> CrowdPositions(int count) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count) * 1.3f))) + 4;
    std::vector<Vec3> cells;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const Vec3 p((i - side / 2) * kSpacing, 0.0f, (j - side / 2) * kSpacing);
            if (glm::length(p) > 1.5f)
                cells.push_back(p);
        }
    std::sort(cells.begin(), cells.end(), [](Vec3 a, Vec3 b) { return glm::length(a) < glm::length(b); });
    cells.resize(count);
    return cells;
}

float CrowdRadius(const std::vector<Vec3> &crowd) {
    float radius = 0.0f;
    for (Vec3 p : crowd)
        radius = std::max(radius, glm::length(p) + 2.0f);
    return radius;
}

Vec3 PlayerAt(int frame) {
    const float angle = frame * kStep;
    return Vec3(std::cos(angle), 0.0f, std::sin(angle)) * kPlayerCircle - Vec3(kPlayerCircle, 0.0f, 0.0f);
}

Vec3 BulletDirection(int bullet) {
    const float angle = 6.2831853f * bullet / kBullets;
    return Vec3(std::cos(angle), 0.0f, std::sin(angle));
}

Vec3 BulletStart(int bullet, float crowdRadius) {
    return PlayerAt(0) + BulletDirection(bullet) * (crowdRadius * bullet / kBullets);
}

// Bullets fly out from the player and start again from it once past the crowd.
Vec3 NextBulletPosition(Vec3 position, int bullet, Vec3 player, float crowdRadius) {
    position += BulletDirection(bullet) * kBulletSpeed * kStep;
    return glm::length(position - player) > crowdRadius ? player : position;
}

bool Pushed(int enemy, int frame) {
    return (enemy + frame) % 10 == 0;
}

int ContactPool(int enemies) {
    return std::max(4096, enemies * 8);
}

// Through the bridge ----------------------------------------------------------------------------------------------

class BridgeCrowd {
public:
    explicit BridgeCrowd(int enemyCount, bool separated = false)
        : _crowd(CrowdPositions(enemyCount)), _crowdRadius(CrowdRadius(_crowd)) {
        PhysicsSettings settings;
        settings.contactPoolSize = ContactPool(enemyCount);
        auto world = std::make_unique<BulletPhysicsWorld>(settings);
        _world = world.get();
        if (separated) {
            PhysicsLayers layers;
            layers.Add("Enemy");
            layers.separate.push_back({layers.Find("Enemy"), 2.0f * kEnemyRadius, 1.0f});
            _world->SetLayers(layers);
        }
        _engine.SetPhysics(std::move(world));
        Scene &scene = _engine.GetScene();
        std::vector<SceneObject *> roots;

        SceneObject &player = scene.CreateObject("Player");
        player.GetTransform().SetPosition(PlayerAt(0));
        _player = &player.GetTransform();
        _playerBody = AddCapsule(player);
        roots.push_back(&player);
        for (int i = 0; i < enemyCount; ++i) {
            SceneObject &enemy = scene.CreateObject("Enemy");
            enemy.GetTransform().SetPosition(_crowd[i]);
            _enemyBodies.push_back(AddCapsule(enemy));
            enemy.Get<CapsuleCollider>()->layer = separated ? "Enemy" : "Default";
            enemy.Add<CrowdEnemy>();
            _enemies.push_back(&enemy.GetTransform());
            roots.push_back(&enemy);
        }
        for (int i = 0; i < kBullets; ++i) {
            SceneObject &bullet = scene.CreateObject("Bullet");
            bullet.GetTransform().SetPosition(BulletStart(i, _crowdRadius));
            auto *sphere = bullet.Add<SphereCollider>();
            sphere->isTrigger = true;
            sphere->radius = kBulletRadius;
            sphere->center = kEnemyCenter;
            _bulletProbes.push_back(bullet.Add<CrowdBullet>());
            _bullets.push_back(&bullet.GetTransform());
            roots.push_back(&bullet);
        }
        scene.Wake(roots);
    }

    // What the game's behaviours do in a frame, then the physics step and its contacts.
    void Frame(int frame) {
        const Vec3 playerAt = _player->Position();
        _playerBody->MoveToPosition(PlayerAt(frame + 1));
        for (std::size_t i = 0; i < _enemies.size(); ++i) {
            const Vec3 position = _enemies[i]->Position();
            _enemies[i]->SetPosition(MoveTowards(position, playerAt, kEnemySpeed * kStep));
            if (Pushed(static_cast<int>(i), frame))
                _enemyBodies[i]->AddForce(Normalized(position - playerAt) * kPushbackForce);
        }
        for (int i = 0; i < kBullets; ++i)
            _bullets[i]->SetPosition(NextBulletPosition(_bullets[i]->Position(), i, playerAt, _crowdRadius));
        _world->Step(kStep);
        _world->DeliverContacts();
    }

    std::size_t TouchingPairs() const { return _world->TouchingPairCount(); }
    long Hits() const {
        long hits = 0;
        for (const CrowdBullet *probe : _bulletProbes)
            hits += probe->hits;
        return hits;
    }

private:
    static RigidBody *AddCapsule(SceneObject &object) {
        auto *body = object.Add<RigidBody>();
        body->useGravity = false;
        body->linearDrag = kEnemyDrag;
        body->freezePositionY = true;
        body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
        auto *capsule = object.Add<CapsuleCollider>();
        capsule->radius = kEnemyRadius;
        capsule->height = kEnemyHeight;
        capsule->center = kEnemyCenter;
        return body;
    }

    std::vector<Vec3> _crowd;
    float _crowdRadius;
    Engine _engine;
    BulletPhysicsWorld *_world = nullptr;
    Transform *_player = nullptr;
    RigidBody *_playerBody = nullptr;
    std::vector<Transform *> _enemies;
    std::vector<RigidBody *> _enemyBodies;
    std::vector<Transform *> _bullets;
    std::vector<CrowdBullet *> _bulletProbes;
};

// Directly against Bullet ------------------------------------------------------------------------------------------

btVector3 Bt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
Vec3 Glm(const btVector3 &v) {
    return Vec3(v.x(), v.y(), v.z());
}

class RawCrowd {
public:
    explicit RawCrowd(int enemyCount)
        : _enemyAt(CrowdPositions(enemyCount)), _crowdRadius(CrowdRadius(_enemyAt)),
          _capsule(kEnemyRadius, kEnemyHeight - 2.0f * kEnemyRadius), _sphere(kBulletRadius),
          _center(Bt(kEnemyCenter)) {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = ContactPool(enemyCount);
        info.m_defaultMaxCollisionAlgorithmPoolSize = ContactPool(enemyCount);
        _configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
        _dispatcher = std::make_unique<btCollisionDispatcher>(_configuration.get());
        _broadphase = std::make_unique<btDbvtBroadphase>();
        _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        _world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                           _configuration.get());
        _world->setGravity(btVector3(0, -9.81f, 0));
        _player = MakeBody(PlayerAt(0), true);
        _playerAt = PlayerAt(0);
        for (int i = 0; i < enemyCount; ++i)
            _enemies.push_back(MakeBody(_enemyAt[i], false));
        for (int i = 0; i < kBullets; ++i) {
            auto bullet = std::make_unique<btCollisionObject>();
            bullet->setCollisionShape(&_sphere);
            bullet->setCollisionFlags(bullet->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            _bulletAt.push_back(BulletStart(i, _crowdRadius));
            bullet->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(_bulletAt.back()) + _center));
            bullet->setUserIndex(i);
            bullet->forceActivationState(DISABLE_DEACTIVATION);
            _world->addCollisionObject(bullet.get());
            _bullets.push_back(std::move(bullet));
        }
    }

    ~RawCrowd() {
        for (auto &bullet : _bullets)
            _world->removeCollisionObject(bullet.get());
        for (auto &enemy : _enemies)
            _world->removeRigidBody(enemy.get());
        _world->removeRigidBody(_player.get());
    }

    void Frame(int frame) {
        _player->setInterpolationWorldTransform(_player->getWorldTransform());
        _player->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(PlayerAt(frame + 1)) + _center));
        for (std::size_t i = 0; i < _enemies.size(); ++i) {
            const Vec3 next = MoveTowards(_enemyAt[i], _playerAt, kEnemySpeed * kStep);
            const btTransform pose(btQuaternion::getIdentity(), Bt(next) + _center);
            _enemies[i]->setWorldTransform(pose);
            _enemies[i]->setInterpolationWorldTransform(pose);
            if (Pushed(static_cast<int>(i), frame))
                _enemies[i]->applyCentralForce(Bt(Normalized(_enemyAt[i] - _playerAt) * kPushbackForce));
        }
        for (int i = 0; i < kBullets; ++i) {
            _bulletAt[i] = NextBulletPosition(_bulletAt[i], i, _playerAt, _crowdRadius);
            _bullets[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(_bulletAt[i]) + _center));
        }
        _world->stepSimulation(kStep, 0, kStep);
        // What the game keeps of each enemy after a step: its position, for the next frame and for drawing.
        for (std::size_t i = 0; i < _enemies.size(); ++i)
            _enemyAt[i] = Glm(_enemies[i]->getWorldTransform().getOrigin() - _center);
        _playerAt = Glm(_player->getWorldTransform().getOrigin() - _center);
        // Bullet hits: the least a game on Bullet has to look at after a step.
        _touching = 0;
        for (int m = 0; m < _dispatcher->getNumManifolds(); ++m) {
            const btPersistentManifold &manifold = *_dispatcher->getManifoldByIndexInternal(m);
            if (manifold.getNumContacts() == 0)
                continue;
            ++_touching;
            if (manifold.getBody0()->getUserIndex() < 0 && manifold.getBody1()->getUserIndex() < 0)
                continue;
            for (int p = 0; p < manifold.getNumContacts(); ++p)
                if (manifold.getContactPoint(p).getDistance() <= 0.0f) {
                    ++_hits;
                    break;
                }
        }
    }

    std::size_t TouchingPairs() const { return _touching; }
    long Hits() const { return _hits; }

private:
    std::unique_ptr<btRigidBody> MakeBody(Vec3 at, bool kinematic) {
        // The damping the bridge derives from the drags (angular: the default 0.05).
        const float linearDamping = 1.0f - std::exp(-kEnemyDrag);
        const float angularDamping = 1.0f - std::exp(-0.05f);
        btVector3 inertia(0, 0, 0);
        if (!kinematic)
            _capsule.calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0.0f : 1.0f, nullptr, &_capsule, inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(at) + _center));
        body->setInterpolationWorldTransform(body->getWorldTransform());
        body->setAngularFactor(btVector3(0, 0, 0));
        body->setLinearFactor(btVector3(1, 0, 1));
        body->setDamping(linearDamping, angularDamping);
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        if (kinematic)
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setUserIndex(-1);
        _world->addRigidBody(body.get());
        body->setGravity(btVector3(0, 0, 0));
        body->forceActivationState(DISABLE_DEACTIVATION);
        return body;
    }

    std::vector<Vec3> _enemyAt;
    float _crowdRadius;
    btCapsuleShape _capsule;
    btSphereShape _sphere;
    btVector3 _center;
    std::unique_ptr<btDefaultCollisionConfiguration> _configuration;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btDbvtBroadphase> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;
    std::unique_ptr<btRigidBody> _player;
    Vec3 _playerAt;
    std::vector<std::unique_ptr<btRigidBody>> _enemies;
    std::vector<std::unique_ptr<btCollisionObject>> _bullets;
    std::vector<Vec3> _bulletAt;
    std::size_t _touching = 0;
    long _hits = 0;
};

// Measuring --------------------------------------------------------------------------------------------------------

struct Figures {
    double medianMs = 0;
    double p95Ms = 0;
    double allocationsPerStep = 0;
    double pairsPerStep = 0;
    long hits = 0;
    long peakKb = 0;
};

struct Samples {
    std::vector<double> ms;
    std::uint64_t allocations = 0;
    double pairs = 0;

    template <typename Crowd> void Take(Crowd &crowd, int frame, bool measured) {
        const std::uint64_t allocationsBefore = bench::AllocationCount();
        const auto begin = std::chrono::steady_clock::now();
        crowd.Frame(frame);
        const auto end = std::chrono::steady_clock::now();
        if (!measured)
            return;
        allocations += bench::AllocationCount() - allocationsBefore;
        ms.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        pairs += static_cast<double>(crowd.TouchingPairs());
    }

    Figures Summary(long hits) {
        std::sort(ms.begin(), ms.end());
        Figures f;
        f.medianMs = ms[ms.size() / 2];
        f.p95Ms = ms[std::min(ms.size() - 1, static_cast<std::size_t>(ms.size() * 0.95))];
        f.allocationsPerStep = static_cast<double>(allocations) / static_cast<double>(ms.size());
        f.pairsPerStep = pairs / static_cast<double>(ms.size());
        f.hits = hits;
        return f;
    }
};

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Timing {
    Figures raw;
    Figures bridge;
    Figures grid;
};

// The separated crowd keeps its own physics apart from the other two (it is a different world).
struct GridCrowd : BridgeCrowd {
    explicit GridCrowd(int enemies) : BridgeCrowd(enemies, true) {}
};

Timing TimeAll(int enemies, int warm, int measured) {
    RawCrowd raw(enemies);
    BridgeCrowd bridge(enemies);
    GridCrowd grid(enemies);
    Samples rawSamples, bridgeSamples, gridSamples;
    rawSamples.ms.reserve(measured);
    bridgeSamples.ms.reserve(measured);
    gridSamples.ms.reserve(measured);
    for (int frame = 0; frame < warm + measured; ++frame) {
        const bool counted = frame >= warm;
        for (int turn = 0; turn < 3; ++turn)
            switch ((frame + turn) % 3) {
            case 0:
                rawSamples.Take(raw, frame, counted);
                break;
            case 1:
                bridgeSamples.Take(bridge, frame, counted);
                break;
            default:
                gridSamples.Take(grid, frame, counted);
                break;
            }
    }
    return {rawSamples.Summary(raw.Hits()), bridgeSamples.Summary(bridge.Hits()), gridSamples.Summary(grid.Hits())};
}

template <typename Crowd> long PeakOf(int enemies, int frames) {
    Crowd crowd(enemies);
    for (int frame = 0; frame < frames; ++frame)
        crowd.Frame(frame);
    return PeakKb();
}

void Print(const char *variant, int enemies, const Figures &f) {
    std::printf("%6d  %-7s %9.3f %9.3f %12.2f %10.1f %10.0f %8ld\n", enemies, variant, f.medianMs, f.p95Ms,
                f.allocationsPerStep, f.peakKb / 1024.0, f.pairsPerStep, f.hits);
}

// The yardstick for the game's crowd bench (app/CrowdBench.h): Bullet's own crowd alone in this process, one step per
// frame, timed after the warm-up, printed as "N=... median_ms=... p95_ms=... peak_rss_mb=...". The crowd bench runs
// 1/60 s frames and this 1/50 s steps, so compare them per second of game time.
int TimeReference(int enemies) {
    const int warm = enemies <= 1000 ? 300 : enemies <= 5000 ? 100 : 60;
    const int measured = enemies <= 1000 ? 300 : enemies <= 5000 ? 60 : 40;
    RawCrowd crowd(enemies);
    Samples samples;
    samples.ms.reserve(measured);
    for (int frame = 0; frame < warm + measured; ++frame)
        samples.Take(crowd, frame, frame >= warm);
    const Figures f = samples.Summary(crowd.Hits());
    std::printf("N=%d median_ms=%.3f p95_ms=%.3f peak_rss_mb=%.1f\n", enemies, f.medianMs, f.p95Ms, PeakKb() / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "reference")
        return TimeReference(std::atoi(argv[2]));
    // "bench_physics bridge|grid|bullet 5000" steps one variant alone in this process, for a profiler.
    if (argc == 3) {
        const int enemies = std::atoi(argv[2]);
        const int frames = std::max(200, 200000 / std::max(enemies, 1));
        if (std::string(argv[1]) == "bridge" || std::string(argv[1]) == "grid") {
            BridgeCrowd crowd(enemies, std::string(argv[1]) == "grid");
            for (int frame = 0; frame < frames; ++frame)
                crowd.Frame(frame);
        } else {
            RawCrowd crowd(enemies);
            for (int frame = 0; frame < frames; ++frame)
                crowd.Frame(frame);
        }
        return 0;
    }
    struct Size {
        int enemies;
        int warm;
        int measured;
    };
    // The crowd packs tighter for a few hundred steps; fewer steps at large N keep the run under a minute.
    const Size sizes[] = {{100, 300, 1500}, {1000, 300, 300}, {5000, 100, 60}, {10000, 60, 40}};
    constexpr int kMemoryFrames = 20;
    std::printf("Crowd physics per step: median and p95 ms, heap allocations per step once warm, peak RSS of the\n"
                "variant alone in its process, touching pairs per step; hits: trigger enters delivered (bridge),\n"
                "touching bullet pairs summed over the steps (bullet).\n\n");
    std::printf("%6s  %-7s %9s %9s %12s %10s %10s %8s\n", "N", "variant", "median", "p95", "allocs/step", "peak MB",
                "pairs", "hits");
    for (const Size &size : sizes) {
        Timing timing;
        long rawPeak = 0, bridgePeak = 0, gridPeak = 0;
        const bool ran = RunInChild([&] { return TimeAll(size.enemies, size.warm, size.measured); }, timing) &&
                         RunInChild([&] { return PeakOf<RawCrowd>(size.enemies, kMemoryFrames); }, rawPeak) &&
                         RunInChild([&] { return PeakOf<BridgeCrowd>(size.enemies, kMemoryFrames); }, bridgePeak) &&
                         RunInChild([&] { return PeakOf<GridCrowd>(size.enemies, kMemoryFrames); }, gridPeak);
        if (!ran) {
            std::printf("a case failed to run\n");
            return 1;
        }
        timing.raw.peakKb = rawPeak;
        timing.bridge.peakKb = bridgePeak;
        timing.grid.peakKb = gridPeak;
        Print("bullet", size.enemies, timing.raw);
        Print("bridge", size.enemies, timing.bridge);
        Print("grid", size.enemies, timing.grid);
        std::printf("%6s  bridge / bullet: median %.3f, p95 %.3f\n", "", timing.bridge.medianMs / timing.raw.medianMs,
                    timing.bridge.p95Ms / timing.raw.p95Ms);
        std::fflush(stdout);
    }
    return 0;
}
