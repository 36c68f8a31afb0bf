// Renderer costs for a full game frame, headless at 720 x 1280: 1,000 enemies of 5 parts (5,000 instanced items
// over 5 meshes), 200 bullets, ground tiles, blob shadows, health bars, 50 particles, an aim line and a full UI
// (30 rects, 10 texts). Reported per frame:
//   frame_median_ms, frame_p95_ms      Render() plus the wait for the GPU (llvmpipe here), wall time
//   render_cpu_median_ms               Render() alone, wall time: our work and the driver's, before any wait
//   render_thread_cpu_median_ms        the same in CPU time of the calling thread (less disturbed by a busy machine)
//   own_cpu_median_ms, own_cpu_p95_ms  the renderer's own share: culling, batching, text layout
//   all_threads_cpu_ms                 CPU time of every thread, the software rasteriser's included
//   draw_calls, triangles, items_drawn, items_culled, allocs_per_frame_incl_driver, nproc

#include "AllocationCounter.h"
#include "platform/gl/FontAtlas.h"
#include "platform/gl/Frustum.h"
#include "platform/gl/InstanceBatcher.h"
#include "platform/gl/OverlayBatcher.h"
#include "platform/gl/Renderer.h"
#include "platform/gl/SpriteBatcher.h"
#include "platform/gl/UiBatcher.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <glm/gtc/matrix_transform.hpp>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace platform;

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr int kEnemies = 1000;
constexpr int kBullets = 200;
constexpr int kParticles = 50;
constexpr float kDenseCrowdRadius = 14.0f;

glm::mat4 Place(glm::vec3 position, float turn, glm::vec3 scale) {
    glm::mat4 model = glm::translate(glm::mat4(1.0f), position);
    model = glm::rotate(model, turn, glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::scale(model, scale);
}

// What the engine's scene adapter would write each frame; `time` moves everything a little.
void FillGameFrame(FrameDescription &frame, float time, float crowdRadius) {
    frame.Clear();
    frame.camera.position = {0.0f, 22.0f, -16.0f};
    frame.camera.target = {0.0f, 0.0f, 2.0f};
    frame.camera.verticalFovDegrees = 50.0f;
    frame.sky.topColour = {0.45f, 0.6f, 0.9f};
    frame.sky.bottomColour = {0.8f, 0.85f, 0.95f};

    for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 3; ++z)
            frame.meshes.push_back(
                {kPlaneMesh, Place({15.0f * x, 0.0f, 15.0f * z}, 0.0f, glm::vec3(15.0f)),
                 (x + z) % 2 == 0 ? glm::vec4(0.45f, 0.7f, 0.35f, 1) : glm::vec4(0.4f, 0.65f, 0.3f, 1)});

    // A crowd in a disc around the player: most on screen, some beyond its edges.
    for (int i = 0; i < kEnemies; ++i) {
        const float angle = 2.39996f * static_cast<float>(i) + 0.05f * time;
        const float radius = 3.0f + (crowdRadius - 3.0f) * std::sqrt(static_cast<float>(i) / kEnemies);
        const glm::vec3 at(radius * std::cos(angle), 0.0f, radius * std::sin(angle));
        const float turn = -angle;
        const glm::vec4 skin = i % 5 == 0 ? glm::vec4(0.8f, 0.3f, 0.3f, 1) : glm::vec4(0.4f, 0.75f, 0.35f, 1);
        const glm::mat4 base = Place(at, turn, glm::vec3(1.0f));
        frame.meshes.push_back({kBoxMesh, glm::scale(glm::translate(base, {0, 0.9f, 0}), {0.8f, 0.9f, 0.6f}), skin});
        frame.meshes.push_back({kSphereMesh, glm::scale(glm::translate(base, {0, 1.7f, 0.1f}), glm::vec3(0.7f)), skin});
        frame.meshes.push_back(
            {kCylinderMesh, glm::scale(glm::translate(base, {-0.2f, 0.25f, 0}), {0.25f, 0.25f, 0.25f}), skin * 0.8f});
        frame.meshes.push_back(
            {kCylinderMesh, glm::scale(glm::translate(base, {0.2f, 0.25f, 0}), {0.25f, 0.25f, 0.25f}), skin * 0.8f});
        frame.meshes.push_back(
            {kConeMesh, glm::scale(glm::translate(base, {0, 2.1f, 0.1f}), glm::vec3(0.25f)), {0.95f, 0.9f, 0.8f, 1}});
        frame.shadows.push_back({at, 0.6f, 0.45f});
        if (i < 40)
            frame.worldQuads.push_back({at + glm::vec3(0, 2.6f, 0),
                                        {60, 8},
                                        WorldQuadSizing::Pixels,
                                        {0, 0, 0, 0.6f},
                                        {0.9f, 0.2f, 0.2f, 1},
                                        0.3f + 0.0175f * i});
    }
    for (int i = 0; i < kBullets; ++i) {
        const float angle = 0.0314f * static_cast<float>(i);
        const float distance = 2.0f + std::fmod(0.3f * static_cast<float>(i) + 8.0f * time, 20.0f);
        MeshItem bullet{kSphereMesh,
                        Place({distance * std::cos(angle), 1.0f, distance * std::sin(angle)}, 0.0f, glm::vec3(0.25f)),
                        {1.0f, 0.85f, 0.3f, 1}};
        bullet.emissive = {0.6f, 0.4f, 0.1f};
        frame.meshes.push_back(bullet);
    }
    for (int i = 0; i < kParticles; ++i)
        frame.particles.push_back({{std::cos(0.4f * i) * 3.0f, 1.0f + 0.05f * i, std::sin(0.4f * i) * 3.0f},
                                   0.4f,
                                   {1.0f, 0.6f, 0.2f, 0.8f},
                                   i % 2 == 0 ? ParticleBlend::Additive : ParticleBlend::Alpha});
    const glm::vec3 aim[] = {{0, 1, 0}, {4, 1, 6}, {8, 1, 12}};
    frame.AddLine(aim, 0.08f, {1, 1, 1, 0.7f});

    for (int i = 0; i < 30; ++i) {
        UiItem rect;
        rect.shape = static_cast<UiShape>(i % 7);
        rect.icon = FindIcon(i % 2 == 0 ? "coin" : "sword");
        rect.position = {20.0f + 110.0f * static_cast<float>(i % 6), 40.0f + 120.0f * static_cast<float>(i / 6)};
        rect.size = {96, 96};
        rect.cornerRadius = 12.0f;
        rect.fill = 0.6f;
        rect.colour = {1, 1, 1, 0.85f};
        frame.ui.push_back(rect);
    }
    for (int i = 0; i < 10; ++i) {
        UiItem label;
        label.position = {20.0f, 700.0f + 50.0f * static_cast<float>(i)};
        label.size = {680, 48};
        label.fontPixels = i == 0 ? 48.0f : 28.0f;
        label.weight = i == 0 ? FontWeight::Bold : FontWeight::Regular;
        label.align = TextAlign::Centre;
        label.effect = i % 2 == 0 ? TextEffect::Outline : TextEffect::Shadow;
        frame.AddText(i == 0 ? "WAVE 7" : "Attack speed +15%  Coins 1234", label);
    }
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// CPU time of every thread of the process: the software rasteriser's total work, whatever else the machine runs.
double ProcessCpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) {
        return 1e3 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_usec);
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// CPU time of the calling thread alone: what Render() itself costs, even while other programs share the cores.
double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_GameFrame(benchmark::State &state) {
    auto renderer = Renderer::CreateHeadless(kWidth, kHeight);
    if (!renderer) {
        state.SkipWithError(renderer.Fault().message.c_str());
        return;
    }
    const auto crowdRadius = static_cast<float>(state.range(0));
    FrameDescription frame;
    float time = 0.0f;
    for (int warm = 0; warm < 5; ++warm) {
        FillGameFrame(frame, time += 1.0f / 60.0f, crowdRadius);
        renderer->Render(frame);
        renderer->WaitForGpu();
    }
    std::vector<double> frameMs;
    std::vector<double> renderCpuMs;
    std::vector<double> renderThreadCpuMs;
    std::vector<double> prepareMs;
    std::uint64_t allocations = 0;
    const double cpuBefore = ProcessCpuMilliseconds();
    for (auto _ : state) {
        FillGameFrame(frame, time += 1.0f / 60.0f, crowdRadius);
        const std::uint64_t allocationsBefore = bench::AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        const double threadCpuStart = ThreadCpuMilliseconds();
        renderer->Render(frame);
        renderThreadCpuMs.push_back(ThreadCpuMilliseconds() - threadCpuStart);
        const auto submitted = std::chrono::steady_clock::now();
        renderer->WaitForGpu();
        const auto finished = std::chrono::steady_clock::now();
        allocations += bench::AllocationCount() - allocationsBefore;
        frameMs.push_back(Milliseconds(finished - start));
        renderCpuMs.push_back(Milliseconds(submitted - start));
        prepareMs.push_back(renderer->Stats().prepareMilliseconds);
    }
    // BENCH_RENDER_PNG=path keeps a look at the benchmarked frame.
    if (const char *png = std::getenv("BENCH_RENDER_PNG"); png != nullptr)
        if (auto written = renderer->WritePng(png); !written)
            state.SkipWithError(written.Fault().message.c_str());
    const double cpuPerFrame =
        (ProcessCpuMilliseconds() - cpuBefore) / static_cast<double>(std::max<std::size_t>(frameMs.size(), 1));
    const FrameStats &stats = renderer->Stats();
    state.counters["all_threads_cpu_ms"] = cpuPerFrame;
    state.counters["triangles"] = stats.meshTriangles;
    state.counters["frame_median_ms"] = Percentile(frameMs, 0.5);
    state.counters["frame_p95_ms"] = Percentile(frameMs, 0.95);
    state.counters["render_cpu_median_ms"] = Percentile(renderCpuMs, 0.5);
    state.counters["render_thread_cpu_median_ms"] = Percentile(renderThreadCpuMs, 0.5);
    state.counters["own_cpu_median_ms"] = Percentile(prepareMs, 0.5);
    state.counters["own_cpu_p95_ms"] = Percentile(prepareMs, 0.95);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["items_drawn"] = stats.meshInstances;
    state.counters["items_culled"] = stats.culledItems;
    state.counters["allocs_per_frame_incl_driver"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<std::size_t>(frameMs.size(), 1));
    state.counters["nproc"] = static_cast<double>(std::thread::hardware_concurrency());
}
// Argument: the radius of the disc the crowd fills around the player. 14: packed around the player, about half of it
// on screen (the frame's worst case); 35: spread over the arena, about a fifth on screen.
BENCHMARK(BM_GameFrame)->Arg(14)->Arg(35)->Unit(benchmark::kMillisecond)->Iterations(200);

// The renderer's CPU side alone, with no GL: what a frame costs before any driver work, and what it allocates.
void BM_FramePreparationOnly(benchmark::State &state) {
    auto font = FontAtlas::Shared();
    FrameDescription frame;
    FillGameFrame(frame, 0.0f, kDenseCrowdRadius);
    std::vector<MeshBounds> bounds(kStandardMeshCount, MeshBounds{glm::vec3(0.0f), 1.0f});
    const glm::mat4 viewProjection =
        glm::perspectiveLH_NO(glm::radians(50.0f), static_cast<float>(kWidth) / kHeight, 0.1f, 300.0f) *
        glm::lookAtLH(frame.camera.position, frame.camera.target, glm::vec3(0, 1, 0));
    const Frustum frustum(viewProjection);
    InstanceBatcher instances;
    SpriteBatcher sprites;
    OverlayBatcher overlay;
    UiBatcher ui;
    const OverlayView view{frame.camera.position, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.001f};
    auto prepare = [&] {
        instances.Build(frame.meshes, bounds, frustum, frame.camera.position);
        sprites.Build(frame, frustum);
        overlay.Build(frame, view);
        ui.Build(frame, font ? font.Value() : nullptr);
    };
    prepare();
    const std::uint64_t allocationsBefore = bench::AllocationCount();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        prepare();
        benchmark::DoNotOptimize(instances.Instances().data());
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - allocationsBefore) /
                                         static_cast<double>(std::max<std::uint64_t>(frames, 1));
}
BENCHMARK(BM_FramePreparationOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
