#pragma once
// Runs a piece of work in a child process and reads its plain-data result back through a pipe, so that what the
// work measures (peak memory above all) is its own. Benchmarks only; POSIX.

#include <cstdio>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

template <typename Out, typename Work> bool RunInChild(Work work, Out &out) {
    static_assert(std::is_trivially_copyable_v<Out>, "the result crosses a pipe as bytes");
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(channel[0]);
        const Out result = work();
        const bool written = write(channel[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    const bool read = ::read(channel[0], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
