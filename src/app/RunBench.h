#pragma once
// `game --bench crowd|render`: the crowd benchmark (app/CrowdBench.h) on the desktop, one size after another, each in
// a child process of its own so that its peak memory is its own. Its lines go to stdout.

#include "app/Options.h"

// Runs the benchmark the options name; returns the exit status.
int RunBench(const Options &options);
