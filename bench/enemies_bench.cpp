// A frame of N enemies of mixed kinds (melee, ranged, dashing, splitting) chasing the player with their rigid bodies
// and colliders, on the enemies' test content: median and p95 milliseconds per frame and heap allocations per frame,
// once the first frames (set-ups, pools) are behind.

#include "AllocationCounter.h"
#include "enemies/EnemyBullet.h"
#include "meta/StartProgress.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/runtime/Runtime.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 60;
constexpr int kMeasuredFrames = 300;
// Template, class, and the fields that switch on what the test content leaves off: shooting and dashing.
const char *const kKinds[][3] = {{"enemies/Fast", "FastEnemy", ""},
                                 {"enemies/Spiky", "SpikyEnemy", "\"shootDistance\": 8"},
                                 {"enemies/Dash", "DashEnemy", "\"distanceToPlayerForDash\": 4"},
                                 {"enemies/Split", "SplitEnemy", ""}};

std::filesystem::path TestData() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "data" / "enemies";
}

// Enemies on a disc around the player, from 3 to 45 units out: the near ones bite, dash and shoot while the rest
// run in, and not all have arrived when the measured frames end. Without shots the ranged enemies only chase: the
// bullets they fire are spawned copies, and spawning is the engine's cost, not the enemies'.
std::string ArenaLevel(int count, bool shots) {
    std::string text = R"({"objects": [{"template": "player/StandIn"})";
    for (int i = 0; i < count; ++i) {
        const float angle = static_cast<float>(i) * 2.39996f;
        const float radius = 3.0f + 42.0f * std::sqrt(static_cast<float>(i + 1) / static_cast<float>(count));
        const auto &kind = kKinds[i % 4];
        const std::string fields = shots || i % 4 != 1 ? kind[2] : "";
        text += ",\n{\"template\": \"" + std::string(kind[0]) + "\", \"position\": [" +
                std::to_string(radius * std::cos(angle)) + ", 0, " + std::to_string(radius * std::sin(angle)) +
                "], \"overrides\": {\"\": {\"components\": {\"" + kind[1] + "\": {" + fields + "}}}}}";
    }
    return text + "]}";
}

// The engine as the runtime puts it together for a test: Bullet with the content's layers, silent audio, the UI, no
// save and nothing drawn.
struct Arena {
    Arena(int count, bool shots)
        : folder(std::filesystem::temp_directory_path() / ("enemies-bench-" + std::to_string(count))) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "content" / "levels");
        std::filesystem::copy(TestData(), folder / "content", std::filesystem::copy_options::recursive);
        std::ofstream(folder / "content" / "levels" / "1.json") << ArenaLevel(count, shots);

        platform::RuntimeOptions options;
        options.contentFolder = (folder / "content").string();
        options.seed = 7;
        platform::Runtime::Assembly assembled = platform::Runtime::Assemble(options);
        if (!assembled.runtime) {
            fault = assembled.fault.message;
            return;
        }
        runtime = std::move(assembled.runtime);
        platform::Engine &engine = runtime->GetEngine();
        StartProgress::_newHealth = 1e9f;
        engine.RequestLevel(1);
        for (int i = 0; i < kWarmUpFrames; ++i)
            engine.RunFrame(kFrame);
        if (const platform::Error *loadFault = engine.LoadFault())
            fault = loadFault->message;
    }
    ~Arena() {
        runtime.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::unique_ptr<platform::Runtime> runtime;
    // Why the arena does not run: the runtime refused, or the level did not load.
    std::string fault;
};

void BM_EnemiesChasing(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    Arena arena(count, state.range(1) != 0);
    if (!arena.fault.empty()) {
        state.SkipWithError(arena.fault.c_str());
        return;
    }
    platform::Engine &engine = arena.runtime->GetEngine();
    std::vector<double> milliseconds;
    milliseconds.reserve(kMeasuredFrames);
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        engine.RunFrame(kFrame);
        const auto end = std::chrono::steady_clock::now();
        allocations += bench::AllocationCount() - before;
        milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto at = [&](double share) {
        return milliseconds[static_cast<std::size_t>(share * static_cast<double>(milliseconds.size() - 1))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(milliseconds.size());
    state.counters["objects"] = static_cast<double>(engine.GetScene().ObjectCount());
    state.counters["bullets"] = static_cast<double>(engine.GetScene().CountActive(platform::ClassOf<EnemyBullet>()));
}
BENCHMARK(BM_EnemiesChasing)
    ->ArgsProduct({{100, 1000, 5000}, {1, 0}})
    ->ArgNames({"enemies", "shots"})
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMillisecond);

// The crowd's turn alone, a member a time towards a player circling among them, as the general Slerp towards
// LookRotation (0) and as the level form the pass uses (1); both give the same bits, so only the time differs.
void BM_CrowdTurn(benchmark::State &state) {
    constexpr int kMembers = 5000;
    constexpr float kTurnShare = 8.0f * kFrame;
    const bool level = state.range(0) != 0;
    std::vector<platform::Vec3> positions;
    std::vector<platform::Quat> rotations(kMembers, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    for (int i = 0; i < kMembers; ++i) {
        const float f = static_cast<float>(i);
        positions.emplace_back(20.0f * std::sin(0.7f * f), 0.0f, 20.0f * std::cos(1.3f * f));
    }
    int frame = 0;
    for (auto _ : state) {
        const float angle = 0.01f * static_cast<float>(frame++);
        const platform::Vec3 player(5.0f * std::sin(angle), 0.0f, 5.0f * std::cos(angle));
        for (int i = 0; i < kMembers; ++i) {
            const float x = player.x - positions[i].x;
            const float z = player.z - positions[i].z;
            const platform::Quat turned =
                level ? platform::SlerpTowardsLevel(rotations[i], x, z, kTurnShare)
                      : platform::Slerp(rotations[i], platform::LookRotation(platform::Vec3(x, 0.0f, z)), kTurnShare);
            rotations[i] = glm::normalize(turned);
        }
        benchmark::DoNotOptimize(rotations.data());
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_CrowdTurn)->Arg(0)->Arg(1)->ArgName("level")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
