#pragma once
// `game --bench crowd|render [--enemies N]`: times whole frames of level 1 with a crowd of N enemies kept around the
// player, headless at 1/60 s. The player aims and shoots its five-bullet volleys with every upgrade at its cap, the
// companion and the meteor are out, and enemies of the spawner's kinds are topped up on a ring around the player as
// they die. "render" draws every frame off-screen at 720x1280 as well.
//
// One line per N: N=... median_ms=... p95_ms=... peak_rss_mb=... allocs_per_frame=... (render adds draw_calls=...
// triangles=..., medians of the measured frames).
// --frames F measures F frames instead of the default for N (after the same warm-up); with render, --out DIR writes
// the last measured frame to DIR/render-N.png.
// Heap allocations are counted only in the game_bench build (bench/AllocationCounter.cpp wraps malloc); the game
// itself prints allocs_per_frame=n/a. The desktop runs the sizes with app/RunBench, the page with app/web/WebMain.

#include "app/Options.h"
#include "platform/core/Result.h"

#include <memory>
#include <string>
#include <vector>

// The crowd sizes the options ask for, in the order they run.
std::vector<int> BenchSizes(const Options &options);

// One size of the benchmark a frame at a time: Start, Step until it returns false, then Line. Its shell owns the
// frame loop and measures the memory, which each platform reads its own way.
class CrowdBench {
public:
    CrowdBench(const Options &options, int enemies);
    ~CrowdBench();
    CrowdBench(const CrowdBench &) = delete;
    CrowdBench &operator=(const CrowdBench &) = delete;

    [[nodiscard]] platform::Result<void> Start();
    // One frame, warm-up or measured; false once the last measured frame has run.
    bool Step();
    // The size's line as RunBench prints it (without the newline), with the peak memory the shell measured, or why
    // the run does not count.
    [[nodiscard]] platform::Result<std::string> Line(double peakRssMb) const;

private:
    class Measurement;
    std::unique_ptr<Measurement> _measurement;
};
