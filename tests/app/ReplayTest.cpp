// Replays as a user meets them: a launch replays to the same report, a bad file is refused with a clear message and
// status 2, the replays folder keeps the newest 20, and a replay that cannot be written does not stop the game.

#include "GameProcess.h"
#include "app/ContentHash.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The report without its wall-clock fields, which differ from launch to launch.
std::string WithoutTimings(const std::string &report) {
    return std::regex_replace(report, std::regex("\"(sim_ms_median|sim_ms_p95|wall_seconds)\":[0-9.]+, "), "");
}

struct ReplayTest : ::testing::Test {
    fs::path folder;
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("replay-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Path(const char *name) const { return (folder / name).string(); }
    static std::string Content() { return GAME_CONTENT; }

    // A short bot launch on level 1, recorded into `replay`.
    void Record(const std::string &replay, const std::string &extra = "") {
        const Outcome made = RunGame("--headless --bot --seed 5 --level 1 --max-run-seconds 3 --content " + Content() +
                                     " --store " + Path("save.db") + " --record " + replay + " " + extra);
        ASSERT_EQ(made.status, 0) << made.output;
    }
};

TEST_F(ReplayTest, ABotLaunchWithShopPurchasesReplaysToTheSameReportAndLeavesTheSaveAlone) {
    // Money in the save: the bot spends it in the shop, so the replay must start from the same save to match.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(Path("save.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK(kind IN ('int','float')), "
                 "value NUMERIC NOT NULL); INSERT INTO kv VALUES ('Money', 'int', 900); PRAGMA user_version=1;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const Outcome recorded =
        RunGame("--headless --bot --seed 9 --runs 2 --max-run-seconds 8 --content " + Content() + " --store " +
                Path("save.db") + " --record " + Path("run.replay") + " --report " + Path("recorded.json"));
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    const std::string recordedReport = ReadAll(Path("recorded.json"));
    const std::string spent = "\"money_spent_in_shop\":";
    const auto firstRun = recordedReport.find(spent);
    ASSERT_NE(firstRun, std::string::npos);
    ASSERT_NE(recordedReport[firstRun + spent.size()], '0') << "the bot bought nothing: " << recordedReport;
    // The report names the program and the content it came from, as the replay does.
    platform::Result<std::string> contentHash = ContentHash(Content());
    ASSERT_TRUE(contentHash) << contentHash.Fault().message;
    EXPECT_NE(recordedReport.find("\"content_hash\":\"" + *contentHash + "\""), std::string::npos) << recordedReport;
    EXPECT_TRUE(std::regex_search(recordedReport, std::regex("\"version\":\"[^\"]+\""))) << recordedReport;

    const std::string saveBefore = ReadAll(Path("save.db"));
    const Outcome played = RunGame("--headless --replay " + Path("run.replay") + " --content " + Content() +
                                   " --store " + Path("save.db") + " --report " + Path("played.json"));
    ASSERT_EQ(played.status, 0) << played.output;
    EXPECT_EQ(WithoutTimings(ReadAll(Path("played.json"))), WithoutTimings(recordedReport));
    EXPECT_EQ(ReadAll(Path("save.db")), saveBefore) << "playback touched the player's save";
}

TEST_F(ReplayTest, ADamagedOrForeignReplayIsRefusedWithAClearMessage) {
    Record(Path("good.replay"));
    const std::string good = ReadAll(Path("good.replay"));
    ASSERT_GT(good.size(), 100u);
    const fs::path otherContent = folder / "content";
    fs::copy(Content(), otherContent, fs::copy_options::recursive);
    std::ofstream(otherContent / "levels" / "notes.txt") << "a designer's change";

    struct Case {
        const char *name;
        std::string bytes;
        std::string content;
        std::string message;
    };
    std::string flippedHeader = good, otherFormat = good, flippedBody = good;
    flippedHeader[12] ^= 0x20;
    otherFormat[8] = 9;
    flippedBody[good.size() / 2] ^= 0x55;
    const Case cases[] = {
        {"not a replay", "just some bytes, not a replay at all", Content(), "not a replay file (bad header)"},
        {"empty", "", Content(), "not a replay file (bad header)"},
        {"header damaged", flippedHeader, Content(), "damaged replay: bad header"},
        {"other format", otherFormat, Content(), "replay format 9 is not one this program reads"},
        {"cut in half", good.substr(0, good.size() / 2), Content(), "truncated replay: it ends after frame"},
        {"last byte missing", good.substr(0, good.size() - 1), Content(), "truncated replay"},
        {"body damaged", flippedBody, Content(), "damaged replay"},
        {"other content", good, otherContent.string(), "recorded by program"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("bad.replay"), c.bytes);
        const Outcome outcome = RunGame("--headless --replay " + Path("bad.replay") + " --content " + c.content +
                                        " --store " + Path("save.db"));
        EXPECT_EQ(outcome.status, 2) << outcome.output;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find(Path("bad.replay")), std::string::npos) << "the message names the file";
    }
    const Outcome missing = RunGame("--headless --replay " + Path("none.replay") + " --store " + Path("save.db"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.output.find("no such replay"), std::string::npos) << missing.output;

    const Outcome anyway = RunGame("--headless --replay " + Path("good.replay") + " --replay-anyway --content " +
                                   otherContent.string() + " --store " + Path("save.db"));
    EXPECT_EQ(anyway.status, 0) << anyway.output;
    EXPECT_NE(anyway.output.find("playing it anyway"), std::string::npos) << anyway.output;
}

TEST_F(ReplayTest, TheReplaysFolderKeepsTheNewestTwentyAndNothingElseIsTouched) {
    const fs::path replays = folder / "replays";
    fs::create_directories(replays);
    std::vector<std::string> old;
    for (int i = 0; i < 24; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "run-20200101-0000%02d-000-01.replay", i);
        old.push_back(name);
        WriteAll(replays / name, "old");
    }
    WriteAll(replays / "notes.txt", "mine");
    const Outcome launch = RunGame("--headless --frames 2 --content " + Content() + " --store " + Path("save.db"));
    ASSERT_EQ(launch.status, 0) << launch.output;

    int kept = 0;
    for (const auto &entry : fs::directory_iterator(replays))
        kept += entry.path().extension() == ".replay";
    EXPECT_EQ(kept, 20);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(fs::exists(replays / old[i])) << old[i];
    EXPECT_TRUE(fs::exists(replays / old[5]));
    EXPECT_TRUE(fs::exists(replays / "notes.txt"));
    EXPECT_NE(launch.output.find("replay of this launch in " + replays.string()), std::string::npos) << launch.output;
}

TEST_F(ReplayTest, AReplayThatCannotBeWrittenWarnsOnceAndTheGameGoesOn) {
    const Outcome outcome = RunGame("--headless --frames 30 --content " + Content() + " --store " + Path("save.db") +
                                    " --record " + Path("no-such-folder/run.replay"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find(": 30 frames"), std::string::npos) << outcome.output;
    const std::string warning = "run.replay: cannot be written";
    const auto first = outcome.output.find(warning);
    EXPECT_NE(first, std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find(warning, first + 1), std::string::npos) << "warned more than once";
}

} // namespace
