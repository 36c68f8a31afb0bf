/*
 * Turns the command line into an exit code: 2 for a parse fault, 0 for the usage text, otherwise
 * the status of a bench or a game. The options are settled before Game is built, because its
 * constructor takes them.
 */
#include "app/Game.h"
#include "app/Options.h"
#include "app/RunBench.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    platform::Result<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "game: %s\n", options.Fault().message.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (!options->bench.empty())
        return RunBench(*options);
    // Setting headless here also skips the next block, which would otherwise add a bot to the
    // replay.
    if (!HasDisplay() && !options->replayPath.empty())
        options->headless = true; // a replay brings its own player
    if (!HasDisplay() && !options->headless) {
        // No screen to play on: a bot plays one run headless and leaves screenshots of it.
        options->headless = true;
        options->bot = true;
        options->defaultHeadlessBot = true;
        // A screenshotAt of 0 or more already asks for a picture, so the 4-second interval stays
        // out.
        if (options->screenshotEvery <= 0.0f && options->screenshotAt < 0)
            options->screenshotEvery = 4.0f;
        if (options->outDir.empty())
            options->outDir = "screenshots";
        if (options->maxRunSeconds <= 0.0f)
            options->maxRunSeconds = 900.0f;
        std::printf("no display: a bot plays %d run%s headless\n", options->runs, options->runs == 1 ? "" : "s");
    }
    Game game(*options);
    if (const int status = game.Start(); status != 0)
        return status;
    return game.Run();
}
