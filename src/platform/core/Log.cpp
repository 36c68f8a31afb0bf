/*
 * Routes log lines to one process-wide sink, or to stderr while none is set. Write filters by the
 * minimum level, then builds an owned LogLine for the sink. LogCapture borrows that same shared
 * state: it lowers the level to Debug and installs a sink that appends to whichever capture
 * activeCapture points at.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace platform {
namespace {

// A local static is built on first use, so logging from another file's static initialiser works
// too.
Log::Sink &CurrentSink() {
    static Log::Sink sink;
    return sink;
}

LogLevel &CurrentMinimum() {
    static LogLevel level = LogLevel::Info;
    return level;
}

const char *LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

LogCapture *activeCapture = nullptr;

} // namespace

void Log::Write(LogLevel level, std::string_view tag, std::string_view text) {
    if (!Enabled(level))
        return;
    LogLine line{level, std::string(tag), std::string(text)};
    if (CurrentSink()) {
        CurrentSink()(line);
        return;
    }
    std::fprintf(stderr, "[%s] %s: %s\n", LevelName(level), line.tag.c_str(), line.text.c_str());
}

void Log::SetMinimumLevel(LogLevel level) {
    CurrentMinimum() = level;
}
LogLevel Log::MinimumLevel() {
    return CurrentMinimum();
}
void Log::SetSink(Sink sink) {
    CurrentSink() = std::move(sink);
}

// The old level is read in the initialiser list, before the body lowers it.
LogCapture::LogCapture() : _previousLevel(Log::MinimumLevel()) {
    activeCapture = this;
    Log::SetMinimumLevel(LogLevel::Debug);
    Log::SetSink([](const LogLine &line) {
        if (activeCapture)
            activeCapture->_lines.push_back(line);
    });
}

LogCapture::~LogCapture() {
    activeCapture = nullptr;
    Log::SetSink({});
    Log::SetMinimumLevel(_previousLevel);
}

bool LogCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

// Counts matching lines, not occurrences: "a" in "banana" adds 1.
int LogCapture::Count(std::string_view text) const {
    int count = 0;
    for (const auto &line : _lines)
        if (line.text.find(text) != std::string::npos)
            ++count;
    return count;
}

} // namespace platform
