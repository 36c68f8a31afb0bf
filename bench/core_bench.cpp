// Engine core costs: an idle frame per behaviour, a derived-class search, spawning and removing a small template,
// and the heap allocations of a steady frame.

#include "AllocationCounter.h"
#include "platform/core/Engine.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

class Idle : public Behaviour {
    GAME_CLASS(Idle, Behaviour)
};
// KindA and KindB derive from this class, while Other and Idle go straight to Behaviour. A search
// for Base therefore has to match through the class hierarchy and still has objects to reject.
class Base : public Behaviour {
    GAME_CLASS(Base, Behaviour)
};
class KindA : public Base {
    GAME_CLASS(KindA, Base)
};
class KindB : public Base {
    GAME_CLASS(KindB, Base)
};
class Other : public Behaviour {
    GAME_CLASS(Other, Behaviour)
};
// A behaviour that starts a short routine every frame, as a damage flash would.
class Flasher : public Behaviour {
    GAME_CLASS(Flasher, Behaviour)
public:
    // A new routine starts before the earlier ones are done: 0.05 s is about three frames of 1/60
    // s, so each Flasher keeps roughly three routines in flight, with one starting and about one
    // ending per frame.
    void OnFrame() override { StartRoutine(Flash()); }
    Routine Flash() { co_await Wait{0.05f}; }
};

GAME_REGISTER(Idle) {}
GAME_REGISTER(Base) {}
GAME_REGISTER(KindA) {}
GAME_REGISTER(KindB) {}
GAME_REGISTER(Other) {}
GAME_REGISTER(Flasher) {}

void WakeAll(Scene &scene, std::vector<SceneObject *> &objects) {
    scene.Wake(objects);
}

void BM_IdleFrame(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    std::vector<SceneObject *> objects;
    for (int i = 0; i < n; ++i) {
        SceneObject &o = engine.GetScene().CreateObject("idle");
        o.Add<Idle>();
        objects.push_back(&o);
    }
    WakeAll(engine.GetScene(), objects);
    // One frame runs untimed, so work done only on the first frame after waking stays out of the
    // measurement.
    engine.RunFrame(1.0f / 60.0f);
    for (auto _ : state)
        engine.RunFrame(1.0f / 60.0f);
    state.counters["ns_per_behaviour"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // kIsRate divides the behaviour updates by the elapsed time and kInvert flips the result into
    // time per update: 10000 behaviours in a 100 µs frame give 10 ns each.
    state.counters["ns_per_behaviour"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IdleFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindAllDerived(benchmark::State &state) {
    Engine engine;
    Scene &scene = engine.GetScene();
    std::vector<SceneObject *> objects;
    for (int i = 0; i < 10000; ++i) {
        SceneObject &o = scene.CreateObject("o");
        // The four classes take 2500 objects each. KindA and KindB are the ones that derive from
        // Base, so half of the 10000 objects match.
        switch (i % 4) {
        case 0:
            o.Add<KindA>();
            break;
        case 1:
            o.Add<KindB>();
            break;
        case 2:
            o.Add<Other>();
            break;
        default:
            o.Add<Idle>();
            break;
        }
        objects.push_back(&o);
    }
    scene.Wake(objects);
    std::vector<Base *> found;
    // Room for one entry per object is taken before timing, twice what the 5000 matches need, so
    // growth of the vector does not blur the cost of the search.
    found.reserve(10000);
    for (auto _ : state) {
        scene.FindAll(found);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = static_cast<double>(found.size());
}
BENCHMARK(BM_FindAllDerived)->Unit(benchmark::kMicrosecond);

void BM_SpawnAndRemoveFiveObjectTemplate(benchmark::State &state) {
    Engine engine;
    Scene &scene = engine.GetScene();
    SceneObject &root = scene.CreateObject("enemy", nullptr, true);
    root.Add<KindA>();
    SceneObject &body = scene.CreateObject("body", &root);
    scene.CreateObject("part", &body).Add<Idle>();
    scene.CreateObject("part", &body);
    scene.CreateObject("muzzle", &root);
    for (auto _ : state) {
        // No frame runs in this loop, so the removal is applied by hand. Each iteration thus pays
        // for both the spawn and the teardown of a copy.
        SceneObject &copy = scene.Spawn(root, {1, 0, 1}, Quat(1, 0, 0, 0));
        scene.Remove(copy);
        scene.ApplyRemovals();
    }
}
BENCHMARK(BM_SpawnAndRemoveFiveObjectTemplate)->Unit(benchmark::kMicrosecond);

// A steady frame: idle behaviours, routines starting and ending, spawns and removals; warm pools.
void BM_SteadyFrameAllocations(benchmark::State &state) {
    Engine engine;
    Scene &scene = engine.GetScene();
    std::vector<SceneObject *> objects;
    for (int i = 0; i < 1000; ++i) {
        SceneObject &o = scene.CreateObject("o");
        // 100 of the 1000 objects are Flashers, so 100 routines start in every frame; the other
        // 900 just idle.
        if (i % 10 == 0)
            o.Add<Flasher>();
        else
            o.Add<KindA>();
        objects.push_back(&o);
    }
    scene.Wake(objects);
    SceneObject &templ = scene.CreateObject("t", nullptr, true);
    templ.Add<KindB>();
    scene.CreateObject("child", &templ).Add<Idle>();
    // A copy lives 0.1 s, about six frames, so the number of live copies levels off early in these
    // 120 frames. The loop does the same work as the timed one, which lets pools reach their
    // working size first.
    for (int i = 0; i < 120; ++i) {
        scene.RemoveAfter(scene.Spawn(templ, {}, Quat(1, 0, 0, 0)), 0.1f);
        engine.RunFrame(1.0f / 60.0f);
    }
    // Read only after the warm-up, so allocations from building the scene and filling the pools
    // are left out. The counter covers the whole process, hence the difference.
    const std::uint64_t before = bench::AllocationCount();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        scene.RemoveAfter(scene.Spawn(templ, {}, Quat(1, 0, 0, 0)), 0.1f);
        engine.RunFrame(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_SteadyFrameAllocations)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
