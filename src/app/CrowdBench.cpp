#include "app/CrowdBench.h"

#include "enemies/Enemy.h"
#include "enemies/EnemySpawner.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/gl/Renderer.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiSystem.h"
#include "player/PlayerHealth.h"
#include "player/PlayerShooting.h"
#include "progression/PlayerProgress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Defined only when bench/AllocationCounter.cpp is linked in (the game_bench target); null in the game itself.
namespace bench {
[[gnu::weak]] std::uint64_t AllocationCount();
} // namespace bench

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kLevel = 1;
constexpr int kWidth = 720;
constexpr int kHeight = 1280;
// The crowd starts spread over a disc around the player, this much ground per enemy, outside this radius.
constexpr float kStartAreaPerEnemy = 1.2f;
constexpr float kStartInnerRadius = 3.0f;
// Replacements appear on a ring this far beyond the starting disc.
constexpr float kRingMargin = 2.0f;
// Far more than the whole crowd can take from the player in a run: the player never dies.
constexpr float kPlayerHealth = 1e12f;
// Above what a bench run gathers: the boss, whose death ends the run, never comes.
constexpr float kBossBarMax = 1e12f;

struct Schedule {
    int warmFrames;
    int measuredFrames;
};

// Half a minute of game time warms up: the crowd closes in, its mix of kinds and its kill rate settle (tougher kinds
// outlive the others, packed crowds die faster), and the pools reach the size that steady crowd needs; after six
// seconds they were still growing at every N. Fewer measured frames at large N keep the run short.
constexpr int kWarmFrames = 1800;

Schedule ScheduleFor(int enemies) {
    if (enemies <= 1000)
        return {kWarmFrames, 900};
    if (enemies <= 5000)
        return {kWarmFrames, 400};
    return {kWarmFrames, 240};
}

// One size's figures, or why there are none.
struct Figures {
    bool ok = false;
    char fault[240] = {};
    double medianMs = 0.0;
    double p95Ms = 0.0;
    double peakRssMb = 0.0;
    double allocationsPerFrame = -1.0;
    int drawCalls = 0;
    int triangles = 0;
};

std::string TempStorePath() {
    return (std::filesystem::temp_directory_path() / ("crowd-bench-" + std::to_string(::getpid()) + ".db")).string();
}

double Percentile(std::vector<double> sorted, double share) {
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1))];
}

// The game as the runtime puts it together for Game::Start, headless, silent, on a save of its own that goes with
// it, on level 1.
class CrowdRun {
public:
    CrowdRun(const Options &options, int enemies, bool render)
        : _options(options), _enemies(enemies), _render(render), _placement(options.seed + 1) {}

    Result<void> Start() {
        RuntimeOptions options;
        options.contentFolder = _options.contentDir;
        options.store = RuntimeStore::Temporary;
        options.storePath = TempStorePath();
        options.seed = _options.seed;
        // Bullet's contact pools sized for the crowd, so that a packed crowd does not spill onto the heap.
        options.physicsSettings.contactPoolSize = std::max(4096, 8 * _enemies);
        options.sceneView = _render;
        Runtime::Assembly assembled = Runtime::Assemble(options);
        if (!assembled.runtime)
            return Error{assembled.fault.message};
        _runtime = std::move(assembled.runtime);
        _runtime->Ui()->SetScreenSize(kWidth, kHeight);
        if (_render)
            if (Result<void> drawing = _runtime->DrawHeadless(kWidth, kHeight); !drawing)
                return Error{"no GL context for headless frames: " + drawing.Fault().message};

        Engine &engine = _runtime->GetEngine();
        engine.RequestLevel(kLevel);
        engine.RunFrame(kFrame);
        if (const Error *fault = engine.LoadFault())
            return *fault;
        if (Result<void> played = CloseShop(); !played)
            return played;
        if (Result<void> capped = CapUpgrades(); !capped)
            return capped;
        Scene &scene = engine.GetScene();
        _spawner = scene.FindSingle<EnemySpawner>();
        if (!_spawner)
            return Error{"level " + std::to_string(kLevel) + " has no EnemySpawner"};
        const float startArea = static_cast<float>(_enemies) * kStartAreaPerEnemy;
        const float outer = std::sqrt(kStartInnerRadius * kStartInnerRadius + startArea / 3.14159265f);
        _ringRadius = outer + kRingMargin;
        for (int i = 0; i < _enemies; ++i) {
            // Uniform over the disc between the inner and the outer radius.
            const float share = _placement.Value();
            const float radius = std::sqrt(kStartInnerRadius * kStartInnerRadius +
                                           share * (outer * outer - kStartInnerRadius * kStartInnerRadius));
            SpawnEnemyAt(radius);
        }
        return Success();
    }

    // One measured frame: replacements for the enemies that died, then the game's frame (and, rendering, the wait
    // for the GPU to finish it).
    void Frame() {
        TopUp();
        _runtime->GetEngine().RunFrame(kFrame);
        if (Renderer *renderer = _runtime->GetRenderer())
            renderer->WaitForGpu();
    }

    // The warm-up's end: the engine makes room for half as much again as the busiest moment so far (the crowd
    // closes in and kills come faster for a while yet), so that the measured frames passing that moment do not
    // go to the heap.
    void ReserveAhead() { _runtime->GetEngine().ReserveAhead(0.5f); }

    int EnemyCount() const { return static_cast<int>(_runtime->GetEngine().GetScene().CountActive(ClassOf<Enemy>())); }
    int DrawCalls() const { return _runtime->GetRenderer() ? _runtime->GetRenderer()->Stats().drawCalls : 0; }
    int Triangles() const { return _runtime->GetRenderer() ? _runtime->GetRenderer()->Stats().meshTriangles : 0; }
    Result<void> WriteFrame(const std::string &path) const {
        if (const Renderer *renderer = _runtime->GetRenderer())
            return renderer->WritePng(path);
        return Error{"no frame was drawn to write to " + path};
    }
    const Engine &GetEngine() const { return _runtime->GetEngine(); }

private:
    // The shop opens with the level and pauses it; its play button starts the run, pressed as a finger would.
    Result<void> CloseShop() {
        std::vector<UiButton *> buttons;
        _runtime->GetEngine().GetScene().FindAll(buttons);
        for (UiButton *button : buttons) {
            const UiRect *rect = button->Object().Get<UiRect>();
            if (button->operation != "PlayButton" || !rect)
                continue;
            const Vec2 at = rect->ScreenRect().Center();
            _runtime->Ui()->Input().Down(PointerInput::kMouse, at);
            _runtime->Ui()->Input().Up(PointerInput::kMouse, at);
            _runtime->GetEngine().RunFrame(kFrame);
            break;
        }
        if (!(_runtime->GetEngine().GetTime().timeScale > 0.0f))
            return Error{"the shop's play button did not start the run"};
        return Success();
    }

    // Every in-run upgrade chosen as often as it can be: five bullets a volley, the fastest fire, the companion and
    // the meteor out. The boss bar never fills and the player never dies, so the run goes on.
    Result<void> CapUpgrades() {
        Scene &scene = _runtime->GetEngine().GetScene();
        PlayerProgress *progress = scene.FindSingle<PlayerProgress>();
        PlayerShooting *shooting = scene.FindSingle<PlayerShooting>();
        if (!progress || !shooting)
            return Error{"level " + std::to_string(kLevel) + " has no player with PlayerProgress and PlayerShooting"};
        for (int choice = 0; choice < PlayerProgress::kMaxChoices; ++choice) {
            progress->DamageProgress();
            progress->AttackSpeedProgress();
            progress->MoveSpeedProgress();
            progress->AddBulletProgress();
            progress->MeteorProgress();
            progress->AddDino();
            progress->HealthProgress();
        }
        if (shooting->_numberOfBullets != 5)
            return Error{"the bullet upgrade gave " + std::to_string(shooting->_numberOfBullets) +
                         " bullets a volley, not 5"};
        progress->bossSlider->SetMaxValue(kBossBarMax);
        PlayerHealth::health = kPlayerHealth;
        _runtime->GetEngine().RunFrame(kFrame);
        return Success();
    }

    void TopUp() {
        for (int missing = _enemies - EnemyCount(); missing > 0; --missing)
            SpawnEnemyAt(_ringRadius);
    }

    void SpawnEnemyAt(float radius) {
        const Vec3 centre = PlayerPosition();
        const float angle = 6.2831853f * _placement.Value();
        const Vec3 at = centre + Vec3(std::cos(angle), 0.0f, std::sin(angle)) * radius;
        _runtime->GetEngine().GetScene().Spawn(*ChooseKind().root, at, Quat(1.0f, 0.0f, 0.0f, 0.0f));
    }

    Vec3 PlayerPosition() const {
        const PlayerShooting *player = _runtime->GetEngine().GetScene().FindSingle<PlayerShooting>();
        return player ? player->GetTransform().Position() : Vec3(0.0f);
    }

    // The spawner's mix from wave 7 on, where every kind comes: its chained chances, drawn again when no kind comes
    // up (as the spawner's routine does).
    const TemplateRef &ChooseKind() {
        const EnemySpawner &s = *_spawner;
        for (;;) {
            if (_placement.Value() <= 0.4f)
                return s.firstEnemy;
            if (_placement.Value() <= 0.25f)
                return s.secondEnemies[static_cast<std::size_t>(
                    _placement.Range(0, static_cast<int>(s.secondEnemies.size())))];
            if (_placement.Value() <= 0.2f)
                return s.thirdEnemy;
            if (_placement.Value() <= 0.15f)
                return s.fourthEnemies[static_cast<std::size_t>(
                    _placement.Range(0, static_cast<int>(s.fourthEnemies.size())))];
        }
    }

    Options _options;
    int _enemies;
    bool _render;
    // The bench's own draws (where and which enemies come), apart from the game's.
    SeededRandom _placement;
    std::unique_ptr<Runtime> _runtime;
    const EnemySpawner *_spawner = nullptr;
    float _ringRadius = 0.0f;
};

void SetFault(Figures &f, const std::string &message) {
    std::snprintf(f.fault, sizeof f.fault, "%s", message.c_str());
}

std::string FormatLine(int enemies, const Figures &f, bool render) {
    char allocations[32];
    if (f.allocationsPerFrame < 0.0)
        std::snprintf(allocations, sizeof allocations, "n/a");
    else
        std::snprintf(allocations, sizeof allocations, "%.2f", f.allocationsPerFrame);
    char line[200];
    std::snprintf(line, sizeof line, "N=%d median_ms=%.3f p95_ms=%.3f peak_rss_mb=%.1f allocs_per_frame=%s", enemies,
                  f.medianMs, f.p95Ms, f.peakRssMb, allocations);
    std::string text = line;
    if (render)
        text += " draw_calls=" + std::to_string(f.drawCalls) + " triangles=" + std::to_string(f.triangles);
    return text;
}

} // namespace

// The warm-up, then the measured frames, each timed on its own.
class CrowdBench::Measurement {
public:
    Measurement(const Options &options, int enemies, bool render)
        : _run(options, enemies, render), _schedule(ScheduleFor(enemies)), _enemies(enemies), _render(render),
          _outDir(options.outDir) {
        // --frames sets how many frames are measured (a profiler's short run); the warm-up stays.
        if (options.frames > 0)
            _schedule.measuredFrames = options.frames;
    }

    Result<void> Start() {
        _ms.reserve(static_cast<std::size_t>(_schedule.measuredFrames));
        _drawCalls.reserve(static_cast<std::size_t>(_schedule.measuredFrames));
        _triangles.reserve(static_cast<std::size_t>(_schedule.measuredFrames));
        return _run.Start();
    }

    bool Step() {
        if (_done < _schedule.warmFrames) {
            _run.Frame();
            if (_done + 1 == _schedule.warmFrames)
                _run.ReserveAhead();
        } else if (_done < _schedule.warmFrames + _schedule.measuredFrames) {
            const std::uint64_t before = kCounting ? bench::AllocationCount() : 0;
            const auto start = std::chrono::steady_clock::now();
            _run.Frame();
            const auto end = std::chrono::steady_clock::now();
            if (kCounting)
                _allocations += bench::AllocationCount() - before;
            _ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            _drawCalls.push_back(_run.DrawCalls());
            _triangles.push_back(_run.Triangles());
            if (_done + 1 == _schedule.warmFrames + _schedule.measuredFrames)
                KeepLastFrame();
        }
        ++_done;
        return _done < _schedule.warmFrames + _schedule.measuredFrames;
    }

    Figures Finish(double peakRssMb) const {
        Figures f;
        if (_ms.empty()) {
            SetFault(f, "no frame was measured");
            return f;
        }
        if (!_frameFault.empty()) {
            SetFault(f, _frameFault);
            return f;
        }
        if (_run.GetEngine().QuitRequested() || _run.GetEngine().GetTime().timeScale <= 0.0f) {
            SetFault(f, "the run stopped during the bench (quit requested or the game paused)");
            return f;
        }
        const double frames = static_cast<double>(_ms.size());
        f.ok = true;
        f.medianMs = Percentile(_ms, 0.5);
        f.p95Ms = Percentile(_ms, 0.95);
        f.allocationsPerFrame = kCounting ? static_cast<double>(_allocations) / frames : -1.0;
        f.drawCalls = static_cast<int>(Percentile(_drawCalls, 0.5));
        f.triangles = static_cast<int>(Percentile(_triangles, 0.5));
        f.peakRssMb = peakRssMb;
        return f;
    }

    int Enemies() const { return _enemies; }
    bool Renders() const { return _render; }

private:
    static inline const bool kCounting = bench::AllocationCount != nullptr;

    // --out DIR keeps a look at the last measured frame, render-N.png, to compare looks across changes.
    void KeepLastFrame() {
        if (!_render || _outDir.empty())
            return;
        const std::string path =
            (std::filesystem::path(_outDir) / ("render-" + std::to_string(_enemies) + ".png")).string();
        if (Result<void> written = _run.WriteFrame(path); !written)
            _frameFault = written.Fault().message;
    }

    CrowdRun _run;
    Schedule _schedule;
    int _enemies;
    bool _render;
    int _done = 0;
    std::vector<double> _ms;
    std::vector<double> _drawCalls;
    std::vector<double> _triangles;
    std::uint64_t _allocations = 0;
    std::string _outDir;
    std::string _frameFault;
};

CrowdBench::CrowdBench(const Options &options, int enemies)
    : _measurement(std::make_unique<Measurement>(options, enemies, options.bench == "render")) {}

CrowdBench::~CrowdBench() = default;

Result<void> CrowdBench::Start() {
    return _measurement->Start();
}

bool CrowdBench::Step() {
    return _measurement->Step();
}

Result<std::string> CrowdBench::Line(double peakRssMb) const {
    const Figures f = _measurement->Finish(peakRssMb);
    if (!f.ok)
        return Error{f.fault};
    return FormatLine(_measurement->Enemies(), f, _measurement->Renders());
}

std::vector<int> BenchSizes(const Options &options) {
    if (options.benchEnemies > 0)
        return {options.benchEnemies};
    return {100, 1000, 5000, 10000};
}
