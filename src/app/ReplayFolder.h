#pragma once
// The replays kept next to the save file: each launch records into a new file named after the time it began, and
// only the newest few stay. Files in the folder that are not ours are never touched.

#include "platform/core/Result.h"

#include <string>
#include <vector>

class ReplayFolder {
public:
    static constexpr int kKept = 20;

    // <folder of the save>/replays
    static std::string NextTo(const std::string &storePath);
    // The folder is made if missing; the name is new (run-YYYYMMDD-HHMMSS-mmm-NN.replay, in UTC).
    [[nodiscard]] static platform::Result<std::string> NewPath(const std::string &folder);
    // Removes all but the newest `keep` replays, by name (which sorts them by time).
    static void Prune(const std::string &folder, int keep = kKept);
    // Our replays in the folder, oldest first.
    static std::vector<std::string> List(const std::string &folder);
};
