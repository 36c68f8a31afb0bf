// The local analytics client: events as JSON lines appended to an outbox file, and an outbox that cannot be written
// costs one log line, never a crash.

#include "platform/services/OutboxAnalytics.h"

#include "platform/core/Log.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class OutboxAnalyticsTest : public ::testing::Test {
protected:
    // A folder of this process's own: two test runs on one machine must not share it.
    OutboxAnalyticsTest()
        : folder(std::filesystem::temp_directory_path() / ("outbox-analytics-test-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~OutboxAnalyticsTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::vector<std::string> Lines(const std::string &path) const {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::filesystem::path folder;
    platform::LogCapture log;
};

TEST_F(OutboxAnalyticsTest, EventsAreAppendedAsJsonLinesBesideTheSaveFile) {
    const std::string path = platform::OutboxAnalytics::PathNextTo((folder / "save.db").string());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), folder);
    {
        platform::OutboxAnalytics analytics(path);
        analytics.Initialize();
        // Written through at once: a game killed now loses nothing.
        ASSERT_EQ(Lines(path).size(), 1u);
        analytics.Record("odd \"name\"\n");
        EXPECT_EQ(analytics.WrittenCount(), 2);
    }
    // The next launch appends to what is still waiting to be sent.
    platform::OutboxAnalytics relaunched(path);
    relaunched.Initialize();

    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind(R"({"event":"initialize","seq":1,"time":)", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(R"({"event":"odd \"name\"\u000a","seq":2,)", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind(R"({"event":"initialize","seq":1,)", 0), 0u) << lines[2];
    for (const std::string &line : lines)
        EXPECT_EQ(line.back(), '}') << line;
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(OutboxAnalyticsTest, AnOutboxThatCannotBeWrittenIsLoggedOnceAndDropsItsEvents) {
    // A folder where the file should be: it cannot be opened for appending.
    std::filesystem::create_directories(folder / "taken");
    platform::OutboxAnalytics analytics((folder / "taken").string());
    for (int i = 0; i < 3; ++i)
        analytics.Initialize();
    EXPECT_EQ(analytics.WrittenCount(), 0);
    EXPECT_EQ(log.Count("analytics events are dropped"), 1);
}

} // namespace
