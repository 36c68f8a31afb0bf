#pragma once
// Why Runtime::Assemble refused: the part that failed and its message, worded as the program logs it. The part
// decides the log's tag and the program's exit status.

#include <string>

namespace platform {

struct RuntimeFault {
    enum class Part { Content, Store };

    Part part = Part::Content;
    std::string message;

    const char *Tag() const { return part == Part::Store ? "store" : "content"; }
    // 1 for the save, 2 for the content: a broken save can be moved aside, broken content needs a fixed build.
    int ExitStatus() const { return part == Part::Store ? 1 : 2; }
};

} // namespace platform
