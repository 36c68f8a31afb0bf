#pragma once
// `game --bench crowd|render [--enemies N]`: times whole frames of level 1 with a crowd of N enemies kept around the
// player, headless at 1/60 s. The player aims and shoots its five-bullet volleys with every upgrade at its cap, the
// companion and the meteor are out, and enemies of the spawner's kinds are topped up on a ring around the player as
// they die. "render" draws every frame off-screen at 720x1280 as well.
//
// One line per N: N=... median_ms=... p95_ms=... peak_rss_mb=... allocs_per_frame=... (render adds draw_calls=...).
// --frames F measures F frames instead of the default for N (after the same warm-up).
// Heap allocations are counted only in the game_bench build (bench/AllocationCounter.cpp wraps malloc); the game
// itself prints allocs_per_frame=n/a.

#include "app/Options.h"

// Runs the benchmark the options name; returns the exit status.
int RunBench(const Options &options);
