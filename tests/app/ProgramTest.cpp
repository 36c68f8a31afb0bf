// The program as a user runs it: flags, exit statuses and messages for bad input, and the save file's fate.

#include "GameProcess.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own with a small content tree and a path for a save that does
// not exist yet. Level 0 holds one object with one behaviour, because a level without any
// behaviour is refused at launch, and that would fail the tests that expect status 0.
struct ProgramTest : ::testing::Test {
    fs::path folder;
    void SetUp() override {
        // The test's name keeps two tests apart, and the process id keeps apart two processes that
        // run the same test at once.
        folder = fs::temp_directory_path() /
                 ("program-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(getpid()));
        // An earlier process with the same id may have been killed before its TearDown; a save
        // left by it would make a first launch look like a later one.
        fs::remove_all(folder);
        fs::create_directories(folder / "content" / "levels");
        // The unnamed stream closes at the end of the statement, so the level is completely on
        // disk before a test starts the game.
        std::ofstream(folder / "content" / "levels" / "0.json")
            << R"({"objects": [{"name": "Idle", "components": [{"class": "Follow"}]}]})";
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Content() const { return (folder / "content").string(); }
    std::string StorePath() const { return (folder / "save.db").string(); }
    // Tests append their own flags after these. No level is named here, so a launch with these
    // arguments alone plays level 0.
    std::string Common() const { return "--headless --frames 3 --content " + Content() + " --store " + StorePath(); }
};

TEST_F(ProgramTest, HelpListsEveryFlag) {
    const Outcome help = RunGame("--help");
    EXPECT_EQ(help.status, 0);
    // Each flag is expected on its own and streamed into the failure, so one run names all that
    // are missing from the help.
    for (const char *flag : {"--help",          "--headless",
                             "--frames",        "--bot",
                             "--runs",          "--seed",
                             "--store",         "--content",
                             "--level",         "--max-run-seconds",
                             "--report",        "--report-to-page",
                             "--timeline",      "--screenshot-every",
                             "--screenshot-at", "--out",
                             "--size",          "--mute",
                             "--social",        "--bench",
                             "--enemies",       "--fps",
                             "--record",        "--replay",
                             "--speed",         "--replay-anyway",
                             "--verbose"})
        EXPECT_NE(help.output.find(flag), std::string::npos) << flag;
}

// The arguments are the complete command line, not an addition to Common(), because several cases
// need a different store or content. The message is a part of the output to look for, in stdout
// and stderr together.
struct BadInput {
    const char *name;
    std::string arguments;
    int status;
    std::string message;
};

// In the table, status 2 goes with flags, content and levels that cannot be used, and status 1
// with a save file or a screenshot folder that cannot be used.
TEST_F(ProgramTest, BadInputGivesAClearMessageAndTheDocumentedStatus) {
    // Each added level fails for one reason: this one has a key that objects do not know, level 2
    // has no objects, and level 7 in the table has no file.
    std::ofstream(folder / "content" / "levels" / "1.json") << R"({"objects": [{"name": "G", "colour": 1}]})";
    std::ofstream(folder / "content" / "levels" / "2.json") << R"({"objects": []})";
    // Level 3 loads, since it holds a behaviour, but it has no player. Only the bot, waiting for
    // progress, brings out its message.
    std::ofstream(folder / "content" / "levels" / "3.json")
        << R"({"objects": [{"name": "Idle", "components": [{"class": "Follow"}]}]})";
    fs::create_directories(folder / "adir");
    const BadInput cases[] = {
        {"unknown flag", "--fly", 2, "unknown flag \"--fly\""},
        {"bad number", "--seed minus", 2, "--seed: expected a non-negative integer"},
        {"missing value", "--store", 2, "--store: expected a path"},
        {"frame rate out of range", "--fps 5000", 2, "--fps: expected frames a second from 0 (no cap) to 1000"},
        {"missing content", "--headless --content " + (folder / "none").string() + " --store " + StorePath(), 2,
         "no such content folder"},
        {"broken level", Common() + " --level 1", 2, "levels/1.json: G.colour: unknown key"},
        {"missing level", Common() + " --level 7", 2, "levels/7.json: no such level"},
        {"empty level", Common() + " --level 2", 2,
         "levels/2.json: a level holds the shop (StartProgress) of a playable level or the MainMenu of the start "
         "level; "
         "this one holds no behaviour at all, so it can neither be played nor forward"},
        {"bot on a level with nothing to play",
         "--headless --bot --content " + Content() + " --store " + StorePath() + " --level 3", 2,
         "level 3 made no progress for 60 s of frames: no player (PlayerMovement) in play; it cannot be played"},
        {"store is a folder", "--headless --frames 1 --content " + Content() + " --store " + (folder / "adir").string(),
         1, (folder / "adir").string() + " as the save file: it is a folder"},
        {"store is a FIFO", "--headless --frames 1 --content " + Content() + " --store " + (folder / "pipe").string(),
         1, (folder / "pipe").string() + " as the save file: it is a FIFO"},
        {"screenshot folder cannot be made",
         Common() + " --screenshot-at 1 --out " + (folder / "blocker" / "shots").string(), 1,
         "cannot create the screenshot folder"},
    };
    // Opened as a save, the FIFO would hang the game for good; a file stands where the screenshot folder should go.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    // A regular file as the parent makes creating "blocker/shots" fail whatever rights the test
    // runs with, which taking away write permission would not do for root.
    std::ofstream(folder / "blocker") << "not a folder";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunGame(c.arguments);
        // Expectations, not assertions, so that one wrong case does not hide the ones after it;
        // the game's output is shown with the failure.
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    }
    // SQLite names its rollback journal after the database with "-journal" added, so such a file
    // would mean that the FIFO had been written to as a database.
    EXPECT_FALSE(fs::exists(folder / "pipe-journal"));
}

using ProgressThatCannotBeSaved = ProgramTest;

// Uses the game's own content instead of the fixture's, whose only level has no shop and so no
// shop values to save. Both launches use the same store path, so the second also has to cope with
// whatever the first left there.
TEST_F(ProgressThatCannotBeSaved, EndsAHeadlessRunWithStatusOneAndSaysSo) {
    // A file size limit stands in for a full disk: the save opens, but the shop's first values no longer fit. Ignored,
    // the limit's signal leaves the write failing as a full disk would, instead of killing the game.
    const Outcome full =
        RunGameAfter("trap '' XFSZ; ulimit -f 36;",
                     "--headless --bot --frames 30 --content " GAME_CONTENT_DIR " --store " + StorePath());
    EXPECT_EQ(full.status, 1) << full.output;
    // Two messages are expected: one for the save that failed and one that sums it up when the run
    // ends.
    EXPECT_NE(full.output.find("could not save progress to " + StorePath()), std::string::npos) << full.output;
    EXPECT_NE(full.output.find("the run ended with progress that could not be saved to " + StorePath()),
              std::string::npos)
        << full.output;

    // With room on the disk the same run saves everything and ends well.
    const Outcome room = RunGame("--headless --bot --frames 30 --content " GAME_CONTENT_DIR " --store " + StorePath());
    EXPECT_EQ(room.status, 0) << room.output;
    // The phrase is part of the closing message checked above, so its absence means the run ended
    // with nothing unsaved.
    EXPECT_EQ(room.output.find("could not be saved"), std::string::npos) << room.output;
}

// The two halves share one store path. The first launch moves the unreadable file aside and
// succeeds; the second meets a readable database with a version number too high and must stop
// without replacing it.
TEST_F(ProgramTest, DamagedStoreIsSetAsideAndANewerOneIsLeftAlone) {
    std::ofstream(StorePath(), std::ios::binary) << "this is not a save file at all, just some bytes";
    const Outcome damaged = RunGame(Common());
    EXPECT_EQ(damaged.status, 0) << damaged.output;
    EXPECT_TRUE(fs::exists(StorePath() + ".damaged-1")) << damaged.output;
    EXPECT_NE(damaged.output.find(".damaged-1"), std::string::npos) << "the message names where the file went";

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
    // SQLite keeps user_version in the database header for the application's use; 99 plays the
    // part of a save from a later program.
    sqlite3_exec(db, "PRAGMA user_version = 99;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Taken after the close, so that the version change is in the file and any later difference in
    // size comes from the game.
    const auto before = fs::file_size(StorePath());
    const Outcome newer = RunGame(Common());
    EXPECT_EQ(newer.status, 1) << newer.output;
    EXPECT_NE(newer.output.find(StorePath()), std::string::npos) << newer.output;
    EXPECT_EQ(fs::file_size(StorePath()), before);
}

// The stored settings: written, on, at the first launch; a muted session writes none of them.
TEST_F(ProgramTest, FirstLaunchWritesTheSettingsOnAndAMutedOneWritesNothing) {
    // Returns the three settings as one line sorted by key, such as "MusicOn=1 SoundOn=1
    // VibrationOn=1 ", so that one comparison checks both which rows exist and their values. If
    // the table or the rows are absent, the callback never runs and the result is empty.
    const auto storedSettings = [this]() {
        std::string rows;
        sqlite3 *db = nullptr;
        if (sqlite3_open(StorePath().c_str(), &db) == SQLITE_OK)
            sqlite3_exec(
                db, "SELECT key, value FROM kv WHERE key IN ('SoundOn', 'MusicOn', 'VibrationOn') ORDER BY key;",
                [](void *out, int, char **values, char **) {
                    *static_cast<std::string *>(out) += std::string(values[0]) + "=" + values[1] + " ";
                    // A value other than zero would make sqlite3_exec stop after the first row.
                    return 0;
                },
                &rows, nullptr);
        // Outside the condition because sqlite3_open usually hands back a handle even when it
        // fails, and that must be closed too; closing a null handle does nothing.
        sqlite3_close(db);
        return rows;
    };
    // The muted launch has to come first: after an ordinary launch the rows would be there
    // already, and nothing would show whether muting wrote them.
    Outcome muted = RunGame(Common() + " --mute");
    ASSERT_EQ(muted.status, 0) << muted.output;
    EXPECT_EQ(storedSettings(), "");
    Outcome first = RunGame(Common());
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(storedSettings(), "MusicOn=1 SoundOn=1 VibrationOn=1 ");

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
    // Stands in for a player who turned the music off between two launches. The next launch must
    // write its defaults only where no value is stored.
    sqlite3_exec(db, "UPDATE kv SET value = 0 WHERE key = 'MusicOn';", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Outcome again = RunGame(Common());
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(storedSettings(), "MusicOn=0 SoundOn=1 VibrationOn=1 ") << "a choice made is kept";
}

// Common() asks for three frames and names no level, hence both numbers in the expected line.
TEST_F(ProgramTest, HeadlessRunPrintsWhatHappened) {
    const Outcome outcome = RunGame(Common());
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("level 0: 3 frames"), std::string::npos) << outcome.output;
}

} // namespace
