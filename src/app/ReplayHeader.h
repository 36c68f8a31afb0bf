#pragma once
// What a replay needs besides the events to play its run again: who made it, what the run started from.

#include "platform/store/StoreValue.h"

#include <cstdint>
#include <string>
#include <vector>

struct ReplayHeader {
    std::string programVersion;
    std::string contentHash;
    std::uint64_t seed = 1;
    int level = 0;
    // The program ended once this many runs were over (a bot's launch); 0: it ran until it was closed.
    int runs = 0;
    // The run recorder's limit on a run (--max-run-seconds), which restarts a level: part of how the run went.
    float maxRunSeconds = 0.0f;
    std::string social = "ok";
    int width = 0, height = 0; // the screen at the start, in pixels
    // Every value the save held as the launch began, in key order.
    std::vector<platform::StoreRow> store;
};
