#pragma once
// Reads a whole replay file and checks it: magic, format version, header and its checksum, every frame, the end
// mark and the file's checksum. A damaged or cut-off file is an Error saying which, naming the file.

#include "app/Replay.h"
#include "platform/core/Result.h"

#include <string>

class ReplayReader {
public:
    [[nodiscard]] static platform::Result<Replay> Read(const std::string &path);
};
