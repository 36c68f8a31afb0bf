#include "app/Game.h"
#include "app/Options.h"

#include <cstdio>

int main(int argc, char** argv) {
    platform::Result<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "game: %s\n", options.Fault().message.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    Game game(*options);
    if (const int status = game.Start(); status != 0)
        return status;
    return game.Run();
}
