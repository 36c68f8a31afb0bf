#pragma once
// Remembers which unknown clip names have been reported, so a typo in content costs one log line, not one a frame.

#include <set>
#include <string>
#include <string_view>

namespace platform {

class UnknownClipLog {
public:
    // Logs a warning the first time a name is seen; later calls for it allocate nothing.
    void Report(std::string_view clip);

private:
    std::set<std::string, std::less<>> _reported;
};

} // namespace platform
