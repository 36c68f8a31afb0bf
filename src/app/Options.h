#pragma once
// The command line of the game. Scripts rely on these flag names: keep them.

#include "platform/core/Result.h"

#include <cstdint>
#include <string>

struct Options {
    bool help = false;
    bool headless = false;
    int frames = -1; // headless: stop after this many frames; -1 runs until the game ends
    std::uint64_t seed = 1;
    std::string storePath;
    std::string contentDir = "content";
    int level = 0;
    bool verbose = false;
    int width = 0, height = 0; // 0: the mode's default
    bool mute = false;
    int fps = -1; // the window's frame-rate cap; 0 is none, -1 the saved setting (60 when there is none)
    std::string outDir;
    float screenshotEvery = 0.0f;
    int screenshotAt = -1;
    bool bot = false;
    int runs = 1;
    float maxRunSeconds = 0.0f; // 0: no limit
    std::string reportPath;
    bool reportToPage = false; // the browser: the report goes to the page when the runs end (app/web)
    std::string timelinePath;
    std::string social = "ok";
    // "crowd" or "render": run that benchmark instead of the game (app/CrowdBench); 0 enemies runs every size.
    std::string bench;
    int benchEnemies = 0;
    // Replays (app/ReplayWriter, app/ReplayReader): every launch records one, into recordPath when it is given,
    // else into the replays folder next to the save. replayPath plays one instead of a bot or a person.
    std::string recordPath;
    std::string replayPath;
    float replaySpeed = 1.0f;  // the window's playback speed, times real time
    bool replayAnyway = false; // play a replay of another program version or content too
    // No display and no --headless: the default of ./play there is one bot run with screenshots.
    bool defaultHeadlessBot = false;
};

// Fills options from argv; an unknown flag or a bad value is an Error whose message says which.
platform::Result<Options> ParseOptions(int argc, char **argv);
const char *UsageText();
