/*
 * Turns each event into one JSON line and appends it to a file that is opened at the first event,
 * not at construction. Record gets the file through EnsureOpen, builds the line in a reused
 * buffer, then writes and flushes it. The first failure closes the file and sets a flag that makes
 * later events return early.
 */
#include "platform/services/OutboxAnalytics.h"

#include "platform/core/Log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

constexpr char kOutboxName[] = "analytics-outbox.jsonl";

// A JSON string body: quotes and backslashes escaped, control characters as \u00XX.
void AppendJsonString(std::string &out, std::string_view text) {
    out += '"';
    for (char ch : text) {
        // Unsigned, because plain char may be signed: UTF-8 bytes from 0x80 up would then be
        // negative and pass the control character test.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += ch;
        }
    }
    out += '"';
}

} // namespace

void OutboxAnalytics::FileCloser::operator()(std::FILE *file) const {
    std::fclose(file);
}

OutboxAnalytics::OutboxAnalytics(std::string path) : _path(std::move(path)) {}

OutboxAnalytics::~OutboxAnalytics() = default;

// A store at saves/game.db gives saves/analytics-outbox.jsonl; a bare file name has an empty
// parent, so the outbox lands in the working directory.
std::string OutboxAnalytics::PathNextTo(const std::string &storePath) {
    return (std::filesystem::path(storePath).parent_path() / kOutboxName).string();
}

void OutboxAnalytics::Initialize() {
    Record("initialize");
}

void OutboxAnalytics::Record(std::string_view event) {
    if (!EnsureOpen())
        return;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    _line.clear();
    _line += "{\"event\":";
    AppendJsonString(_line, event);
    // Counted up before the write, so the first event is 1 and a failed write still uses its
    // number.
    _line += ",\"seq\":" + std::to_string(++_sequence);
    _line += ",\"time\":" + std::to_string(seconds);
    _line += "}\n";
    // Flushed per event so that a killed game loses none; the write goes to the system's cache and never waits on
    // the disk.
    if (std::fwrite(_line.data(), 1, _line.size(), _file.get()) != _line.size() || std::fflush(_file.get()) != 0) {
        ReportFailure("cannot write");
        return;
    }
    ++_written;
}

bool OutboxAnalytics::EnsureOpen() {
    if (_file)
        return true;
    if (_failureLogged)
        return false;
    // Not checked: if the folder cannot be made, the open below fails and is reported.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(_path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    _file.reset(std::fopen(_path.c_str(), "ab"));
    if (!_file) {
        ReportFailure("cannot open");
        return false;
    }
    return true;
}

void OutboxAnalytics::ReportFailure(const char *what) {
    // Saved first, since closing the file can change errno.
    const int error = errno;
    _file.reset();
    if (_failureLogged)
        return;
    _failureLogged = true;
    Log::Warning("analytics", std::string(what) + " the outbox " + _path + ": " + std::strerror(error) +
                                  "; analytics events are dropped until the game restarts");
}

} // namespace platform
