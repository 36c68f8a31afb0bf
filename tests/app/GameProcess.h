#pragma once
// The game binary run as a user runs it, with no display, its output and exit status collected: the program tests
// of tests/app share it.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct Outcome {
    int status;
    std::string output; // stdout and stderr together
};

// The shell's commands run first, then the game replaces the shell (limits and ignored signals carry over).
inline Outcome RunGameAfter(const std::string &shell, const std::string &arguments) {
    const std::string command =
        "sh -c \"" + shell + " exec env -u DISPLAY -u WAYLAND_DISPLAY " + GAME_BINARY + " " + arguments + "\" 2>&1";
    Outcome outcome{-1, {}};
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        outcome.output += buffer.data();
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

inline Outcome RunGame(const std::string &arguments) {
    return RunGameAfter("", arguments);
}
