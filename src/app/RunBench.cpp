#include "app/RunBench.h"

#include "app/ChildProcess.h"
#include "app/CrowdBench.h"
#include "platform/core/Log.h"

#include <cstdio>
#include <string>
#include <sys/resource.h>

using namespace platform;

namespace {

// The process's peak resident memory so far.
double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// What a child process sends back: its line, or why there is none.
struct Outcome {
    bool ok = false;
    char text[240] = {};
};

Outcome Measure(const Options &options, int enemies) {
    Outcome out;
    CrowdBench bench(options, enemies);
    Result<std::string> line = Error{};
    if (Result<void> started = bench.Start(); !started) {
        line = started.Fault();
    } else {
        while (bench.Step()) {
        }
        line = bench.Line(PeakRssMb());
    }
    out.ok = static_cast<bool>(line);
    std::snprintf(out.text, sizeof out.text, "%s", line ? line->c_str() : line.Fault().message.c_str());
    return out;
}

} // namespace

int RunBench(const Options &options) {
    // The crowd's own log lines (a level's complaints) still show; the per-frame ones are not the bench's business.
    if (!options.verbose)
        Log::SetMinimumLevel(LogLevel::Warning);
    for (int enemies : BenchSizes(options)) {
        // Each size in a process of its own, so that its peak memory is its own.
        Outcome outcome;
        if (!RunInChild([&] { return Measure(options, enemies); }, outcome)) {
            std::fprintf(stderr, "game: the bench of %d enemies did not finish\n", enemies);
            return 1;
        }
        if (!outcome.ok) {
            std::fprintf(stderr, "game: bench of %d enemies: %s\n", enemies, outcome.text);
            return 2;
        }
        std::printf("%s\n", outcome.text);
        std::fflush(stdout);
    }
    return 0;
}
