#pragma once
// The local analytics client: every event is one JSON line appended to an outbox file (next to the save file),
// flushed at once, for a sender outside the game to pick up. Appends are small buffered writes that never wait for
// anything; an outbox that cannot be written is logged once and its events are dropped, never a crash.

#include "platform/services/AnalyticsClient.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class OutboxAnalytics final : public AnalyticsClient {
public:
    explicit OutboxAnalytics(std::string path);
    ~OutboxAnalytics() override;
    OutboxAnalytics(const OutboxAnalytics &) = delete;
    OutboxAnalytics &operator=(const OutboxAnalytics &) = delete;

    // The outbox beside a save file: <folder of the store>/analytics-outbox.jsonl.
    static std::string PathNextTo(const std::string &storePath);

    void Initialize() override;

    // Appends {"event":"<name>","seq":<n>,"time":<unix seconds>}; the name is written as a JSON string.
    void Record(std::string_view event);

    const std::string &Path() const { return _path; }
    // Events written to the file so far.
    int WrittenCount() const { return _written; }

private:
    struct FileCloser {
        void operator()(std::FILE *file) const;
    };

    bool EnsureOpen();
    void ReportFailure(const char *what);

    std::string _path;
    std::unique_ptr<std::FILE, FileCloser> _file;
    std::string _line;
    int _sequence = 0;
    int _written = 0;
    bool _failureLogged = false;
};

} // namespace platform
