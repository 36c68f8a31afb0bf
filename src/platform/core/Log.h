#pragma once
// One log sink for the whole program: stderr by default, capturable in tests.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string tag;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(const LogLine &)>;

    static void Write(LogLevel level, std::string_view tag, std::string_view text);
    static void Debug(std::string_view tag, std::string_view text) { Write(LogLevel::Debug, tag, text); }
    static void Info(std::string_view tag, std::string_view text) { Write(LogLevel::Info, tag, text); }
    static void Warning(std::string_view tag, std::string_view text) { Write(LogLevel::Warning, tag, text); }
    static void Error(std::string_view tag, std::string_view text) { Write(LogLevel::Error, tag, text); }

    // Lines below this level are dropped before they reach the sink.
    static void SetMinimumLevel(LogLevel level);
    static LogLevel MinimumLevel();
    static bool Enabled(LogLevel level) { return level >= MinimumLevel(); }
    // Replaces the sink; an empty sink restores stderr.
    static void SetSink(Sink sink);
};

// Captures every line written while it lives (tests), restoring the previous sink after.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const std::vector<LogLine> &Lines() const { return _lines; }
    bool Contains(std::string_view text) const;
    int Count(std::string_view text) const;
    void Clear() { _lines.clear(); }

private:
    std::vector<LogLine> _lines;
    LogLevel _previousLevel;
};

} // namespace platform
