/*
 * Finds the replay folder, makes names for new replays in it, lists the replays there and deletes
 * the oldest. No state is held between calls, so each one reads the disk afresh. Prune trusts the
 * order List returns, which is a plain string sort; it is also the order of time because NewPath
 * pads each number to a fixed width, biggest unit first.
 */
#include "app/ReplayFolder.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;
using platform::Error;
using platform::Log;
using platform::Result;

namespace {

// NewPath writes these two and IsOurs looks for them, so replays named before a change to either
// would no longer be listed or pruned.
constexpr std::string_view kPrefix = "run-";
constexpr std::string_view kSuffix = ".replay";

bool IsOurs(const std::string &name) {
    return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

} // namespace

std::string ReplayFolder::NextTo(const std::string &storePath) {
    return (fs::path(storePath).parent_path() / "replays").string();
}

Result<std::string> ReplayFolder::NewPath(const std::string &folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return Error{folder + ": cannot make the replay folder: " + error.message()};
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The part of a second that stamp leaves out: 5042 ms since the epoch gives 42, printed as
    // "-042".
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    char millisText[8];
    std::snprintf(millisText, sizeof millisText, "-%03d", static_cast<int>(millis));
    const std::string base = (fs::path(folder) / (std::string(kPrefix) + stamp + millisText)).string();
    // A counter keeps two launches in the same millisecond apart and in order.
    for (int n = 1; n < 100; ++n) {
        char counter[8];
        std::snprintf(counter, sizeof counter, "-%02d", n);
        const std::string path = base + counter + std::string(kSuffix);
        // Nothing is created here, so the name stays free until a caller opens the file.
        if (!fs::exists(path, error))
            return path;
    }
    return Error{folder + ": too many replays begun in one millisecond"};
}

std::vector<std::string> ReplayFolder::List(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing folder sets error and gives an empty list.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (IsOurs(name) && it->is_regular_file(error))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ReplayFolder::Prune(const std::string &folder, int keep) {
    const std::vector<std::string> names = List(folder);
    // Guards the unsigned subtraction: 23 names with keep 20 give 3, while 5 names give 0 instead
    // of wrapping round.
    const std::size_t extra = names.size() > static_cast<std::size_t>(keep) ? names.size() - keep : 0;
    for (std::size_t i = 0; i < extra; ++i) {
        std::error_code error;
        const fs::path path = fs::path(folder) / names[i];
        // remove also returns false for a file already gone, which is no failure, so error
        // decides.
        if (!fs::remove(path, error) && error)
            Log::Warning("replay", path.string() + ": an old replay cannot be removed: " + error.message());
    }
}
