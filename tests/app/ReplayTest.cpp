// Replays as a user meets them: a launch replays to the same report, a bad file is refused with a clear message and
// status 2, the replays folder keeps the newest 20, and a replay that cannot be written does not stop the game.

#include "GameProcess.h"
#include "app/ContentHash.h"
#include "app/ReplayReader.h"
#include "app/ReplayWriter.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <regex>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that is missing gives an empty string
// and no failure, so callers check the launch or the size themselves.
std::string ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncation matters because the tests write one path again and again, and a shorter text must not
// keep the tail of a longer one. The stream closes with the statement, before anything reads the
// file.
void WriteAll(const fs::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The report without its wall-clock fields, which differ from launch to launch.
std::string WithoutTimings(const std::string &report) {
    // Each field goes together with the comma and space after it, so "wall_seconds":1.25,
    // disappears whole and the rest still compares as text.
    return std::regex_replace(report, std::regex("\"(sim_ms_median|sim_ms_p95|wall_seconds)\":[0-9.]+, "), "");
}

// Every test works in a folder of its own but plays the game's real content, which it must not
// change; a test that needs other content copies it first.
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
        // A failed assertion leaves only this helper, not the test that called it, so the caller
        // still has to check that the recording holds something before using it.
        const Outcome made = RunGame("--headless --bot --seed 5 --level 1 --max-run-seconds 3 --content " + Content() +
                                     " --store " + Path("save.db") + " --record " + replay + " " + extra);
        ASSERT_EQ(made.status, 0) << made.output;
    }
};

// Records a launch of two runs, plays it back and compares the two reports. By then the save holds
// what the shop left of the money, so equal reports also show that playback starts from the values
// kept in the replay and not from the save on disk.
TEST_F(ReplayTest, ABotLaunchWithShopPurchasesReplaysToTheSameReportAndLeavesTheSaveAlone) {
    // Money in the save: the bot spends it in the shop, so the replay must start from the same save to match.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(Path("save.db").c_str(), &db), SQLITE_OK);
    // Builds the save by hand in the game's own layout. The version number has to be one the
    // program accepts, or the launch would end before the shop opens.
    sqlite3_exec(db,
                 "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK(kind IN ('int','float')), "
                 "value NUMERIC NOT NULL); INSERT INTO kv VALUES ('Money', 'int', 900); PRAGMA user_version=1;",
                 nullptr, nullptr, nullptr);
    // Closed before the launch, so that the game finds a complete file that no other connection
    // holds.
    sqlite3_close(db);
    const Outcome recorded =
        RunGame("--headless --bot --seed 9 --runs 2 --max-run-seconds 8 --content " + Content() + " --store " +
                Path("save.db") + " --record " + Path("run.replay") + " --report " + Path("recorded.json"));
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    const std::string recordedReport = ReadAll(Path("recorded.json"));
    const std::string spent = "\"money_spent_in_shop\":";
    const auto firstRun = recordedReport.find(spent);
    ASSERT_NE(firstRun, std::string::npos);
    // The character right after the colon is enough: an amount such as 250 starts with another
    // digit, while nothing spent prints as 0.
    ASSERT_NE(recordedReport[firstRun + spent.size()], '0') << "the bot bought nothing: " << recordedReport;
    // The report names the program and the content it came from, as the replay does.
    platform::Result<std::string> contentHash = ContentHash(Content());
    ASSERT_TRUE(contentHash) << contentHash.Fault().message;
    EXPECT_NE(recordedReport.find("\"content_hash\":\"" + *contentHash + "\""), std::string::npos) << recordedReport;
    EXPECT_TRUE(std::regex_search(recordedReport, std::regex("\"version\":\"[^\"]+\""))) << recordedReport;

    // Read after the recording, which changes the save itself, and before playback, which may not.
    const std::string saveBefore = ReadAll(Path("save.db"));
    // No seed, bot flag or number of runs is given: playback has to take all of that from the
    // replay.
    const Outcome played = RunGame("--headless --replay " + Path("run.replay") + " --content " + Content() +
                                   " --store " + Path("save.db") + " --report " + Path("played.json"));
    ASSERT_EQ(played.status, 0) << played.output;
    EXPECT_EQ(WithoutTimings(ReadAll(Path("played.json"))), WithoutTimings(recordedReport));
    EXPECT_EQ(ReadAll(Path("save.db")), saveBefore) << "playback touched the player's save";
}

// Every case damages a copy of one good recording or plays it against other content, and each must
// end with status 2 and a message of its own.
TEST_F(ReplayTest, ADamagedOrForeignReplayIsRefusedWithAClearMessage) {
    Record(Path("good.replay"));
    const std::string good = ReadAll(Path("good.replay"));
    // Keeps the fixed offsets and the cuts below inside the file, and stops the test if the
    // recording failed.
    ASSERT_GT(good.size(), 100u);
    const fs::path otherContent = folder / "content";
    fs::copy(Content(), otherContent, fs::copy_options::recursive);
    // No level is altered; one more file in the folder is enough to make the content count as
    // different.
    std::ofstream(otherContent / "levels" / "notes.txt") << "a designer's change";

    struct Case {
        const char *name;
        std::string bytes;
        std::string content;
        std::string message;
    };
    std::string flippedHeader = good, otherFormat = good, flippedBody = good;
    // Exclusive or with a value other than zero changes the byte whatever it held, so these copies
    // surely differ from the good one.
    flippedHeader[12] ^= 0x20;
    // This changes the header too, yet the message expected is about the format. The format must
    // therefore be judged before the header is checked for damage, or a replay in another format
    // would be called damaged.
    otherFormat[8] = 9;
    // The middle of so short a recording lies in its first block of frames, as the expected
    // message says.
    flippedBody[good.size() / 2] ^= 0x55;
    const Case cases[] = {
        {"not a replay", "just some bytes, not a replay at all", Content(), "not a replay file (bad header)"},
        {"empty", "", Content(), "not a replay file (bad header)"},
        {"header damaged", flippedHeader, Content(), "damaged replay: bad header"},
        {"other format", otherFormat, Content(), "replay format 9 is not one this program reads"},
        {"cut in half", good.substr(0, good.size() / 2), Content(), "truncated replay: it ends in block 1"},
        {"packed frames cut short", good.substr(0, good.size() - 12), Content(), "truncated replay: it ends in block"},
        {"last byte missing", good.substr(0, good.size() - 1), Content(), "truncated replay"},
        {"packed frames damaged", flippedBody, Content(), "damaged replay: block 1 of its frames does not match"},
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
    // With no file to read, the launch is refused with the same status as a damaged replay.
    const Outcome missing = RunGame("--headless --replay " + Path("none.replay") + " --store " + Path("save.db"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.output.find("no such replay"), std::string::npos) << missing.output;

    // The same recording and changed content as in the last case of the table; the flag turns the
    // refusal into a notice.
    const Outcome anyway = RunGame("--headless --replay " + Path("good.replay") + " --replay-anyway --content " +
                                   otherContent.string() + " --store " + Path("save.db"));
    EXPECT_EQ(anyway.status, 0) << anyway.output;
    EXPECT_NE(anyway.output.find("playing it anyway"), std::string::npos) << anyway.output;
}

// With 24 old replays and the one this launch writes there are 25, so the five oldest, numbers 0
// to 4, must go and number 5 is the oldest one kept.
TEST_F(ReplayTest, TheReplaysFolderKeepsTheNewestTwentyAndNothingElseIsTouched) {
    const fs::path replays = folder / "replays";
    fs::create_directories(replays);
    std::vector<std::string> old;
    for (int i = 0; i < 24; ++i) {
        char name[64];
        // The two-digit counter stands in the time part of the name, so the names sort from oldest
        // to newest.
        std::snprintf(name, sizeof name, "run-20200101-0000%02d-000-01.replay", i);
        old.push_back(name);
        WriteAll(replays / name, "old");
    }
    // Not a replay, so it must neither be deleted nor counted towards the twenty.
    WriteAll(replays / "notes.txt", "mine");
    // Without --record the launch puts its replay in the folder "replays" beside the save.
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
    // The folder in the path does not exist, so the recording fails while the game itself has all
    // it needs.
    const Outcome outcome = RunGame("--headless --frames 30 --content " + Content() + " --store " + Path("save.db") +
                                    " --record " + Path("no-such-folder/run.replay"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find(": 30 frames"), std::string::npos) << outcome.output;
    const std::string warning = "run.replay: cannot be written";
    const auto first = outcome.output.find(warning);
    EXPECT_NE(first, std::string::npos) << outcome.output;
    // Searches again from one character past the first match. If there was no first match, npos +
    // 1 wraps to 0 and the search covers the whole output again.
    EXPECT_EQ(outcome.output.find(warning, first + 1), std::string::npos) << "warned more than once";
}

// A launch's worth of frames straight through the writer: drags off the sixteenth-pixel grid (a bot's) and on it (a
// window's), a negative zero, keys, the stick, a resize and frame times of every coding. Enough for several blocks.
ReplayHeader TestHeader() {
    // One whole number and one fraction in the store, so that both kinds of value pass through the
    // header.
    ReplayHeader header;
    header.programVersion = "test";
    header.contentHash = "content";
    header.width = 720;
    header.height = 1280;
    header.store = {{"Money", platform::StoreValue::OfInt(12)}, {"Volume", platform::StoreValue::OfFloat(0.5f)}};
    return header;
}

// Feeds the writer and builds the same replay in memory as the expected result. The fixed seed
// makes a failure repeatable. The writer is left open, so the caller decides whether to copy, go
// on or finish.
Replay WriteTestReplay(ReplayWriter &writer, int frames) {
    Replay made;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> drag(-40.0f, 40.0f);
    // Counts the event on the newest frame, so a frame has to be in the list before its events are
    // added.
    const auto add = [&](const InputEvent &event) {
        writer.Add(event);
        made.events.push_back(event);
        ++made.frames.back().eventCount;
    };
    for (int frame = 0; frame < frames; ++frame) {
        // The first matching test wins: frame 7 gets 0.0167, frame 4 gets 0.0169, frame 11 gets
        // 1/59 and frame 1 gets 1/60. Frame 44 is a multiple of 11 but leaves 4 when divided by 5,
        // so it gets 0.0169.
        const float delta = frame % 7 == 0    ? 0.0167f
                            : frame % 5 == 4  ? 0.0169f
                            : frame % 11 == 0 ? 1.0f / 59.0f
                                              : 1.0f / 60.0f;
        // The second value is the index of the frame's first event in the shared list; the count
        // starts at 0 and grows as events are added.
        made.frames.push_back({delta, static_cast<std::uint32_t>(made.events.size()), 0});
        using platform::PointerInput;
        // Every fifth frame is a quiet one, with no events.
        if (frame % 5 != 4) {
            if (frame % 3 == 0)
                add(InputEvent::Pointer(InputKind::Move, PointerInput::kMouse,
                                        {360.0f + drag(random), 900.0f + drag(random)}));
            else if (frame % 3 == 1)
                add(InputEvent::Pointer(InputKind::Down, 3, {100.5f + static_cast<float>(frame % 50), 200.25f}));
            else
                add(InputEvent::Pointer(InputKind::Up, 3, {-0.0f, 7.0f}));
        }
        // Independent of the test above: frame 194 has no pointer event, since it leaves 4 when
        // divided by 5, but it does get these four.
        if (frame % 97 == 0) {
            add(InputEvent::KeyChange(InputKind::Key, 'd'));
            add(InputEvent::KeyChange(InputKind::KeyUp, kAllKeys));
            InputEvent stick;
            stick.kind = InputKind::Stick;
            stick.position = {0.25f, -1.0f};
            add(stick);
            InputEvent resize;
            resize.kind = InputKind::Resize;
            resize.width = 1080;
            resize.height = 1920;
            add(resize);
        }
        // Comes after the frame's events: the call closes the frame, and whatever is added next
        // belongs to the following one.
        writer.EndFrame(delta);
    }
    return made;
}

// An ordinary comparison would take -0.0 and 0.0 for equal and miss a lost sign.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The sizes are compared first because the loops below index both replays by the length of the
// expected one. Assertions stop at the first difference instead of reporting thousands that follow
// from it.
void ExpectSameReplay(const Replay &read, const Replay &made) {
    ASSERT_EQ(read.frames.size(), made.frames.size());
    ASSERT_EQ(read.events.size(), made.events.size());
    for (std::size_t i = 0; i < made.frames.size(); ++i) {
        ASSERT_TRUE(SameBits(read.frames[i].delta, made.frames[i].delta)) << "frame " << i;
        ASSERT_EQ(read.frames[i].eventCount, made.frames[i].eventCount) << "frame " << i;
    }
    for (std::size_t i = 0; i < made.events.size(); ++i) {
        const InputEvent &a = read.events[i], &b = made.events[i];
        ASSERT_EQ(a.kind, b.kind) << "event " << i;
        ASSERT_EQ(a.key, b.key) << "event " << i;
        ASSERT_EQ(a.width, b.width) << "event " << i;
        ASSERT_TRUE(SameBits(a.position.x, b.position.x) && SameBits(a.position.y, b.position.y)) << "event " << i;
        // The source is compared for pointer events only; for keys, the stick and a resize it is
        // not part of what must survive.
        if (a.kind == InputKind::Down || a.kind == InputKind::Move || a.kind == InputKind::Up) {
            ASSERT_EQ(a.source, b.source) << "event " << i;
        }
    }
}

TEST_F(ReplayTest, PackedFramesReadBackBitForBitAndEveryCutOrFlippedBitIsRefused) {
    const ReplayHeader header = TestHeader();
    Replay made;
    {
        // The inner scope ends the writer's life before the file is read. Nothing here calls
        // Finish, so the destructor has to complete the file.
        ReplayWriter writer(Path("run.replay"), header);
        made = WriteTestReplay(writer, 12000);
    }
    platform::Result<Replay> read = ReplayReader::Read(Path("run.replay"));
    ASSERT_TRUE(read) << read.Fault().message;
    EXPECT_EQ(read->header.store.size(), 2u);
    ExpectSameReplay(*read, made);
    const std::string good = ReadAll(Path("run.replay"));
    // Requires more than one and a half blocks, so that the cuts and flips below can fall beyond
    // the first block.
    ASSERT_GT(good.size(), 3 * ReplayCodec::kBlockBytes / 2) << "too few blocks to cut between";

    std::mt19937 random(11);
    std::vector<std::string> bad;
    // Covers the edges closely: lengths 0 to 63 from the start, and copies that lack the last 1 to
    // 64 bytes. The uncut file is never among them.
    for (std::size_t cut = 0; cut < 64; ++cut) {
        bad.push_back(good.substr(0, cut));
        bad.push_back(good.substr(0, good.size() - 1 - cut));
    }
    // The longest possible cut is one byte short of the whole, so no good file slips in here
    // either.
    for (int i = 0; i < 200; ++i)
        bad.push_back(good.substr(0, std::uniform_int_distribution<std::size_t>(0, good.size() - 1)(random)));
    for (int i = 0; i < 400; ++i) {
        // Exactly one bit changes, since the mask is 1 shifted by 0 to 7. With the 128 cuts at the
        // edges and the 200 random ones, these 400 make 728 files to refuse.
        std::string flipped = good;
        flipped[std::uniform_int_distribution<std::size_t>(0, good.size() - 1)(random)] ^=
            static_cast<char>(1 << std::uniform_int_distribution<int>(0, 7)(random));
        bad.push_back(flipped);
    }
    for (const std::string &bytes : bad) {
        WriteAll(Path("bad.replay"), bytes);
        // Calls the reader directly, since launching the game for each of these files would be far
        // slower.
        const platform::Result<Replay> refused = ReplayReader::Read(Path("bad.replay"));
        ASSERT_FALSE(refused) << bytes.size() << " bytes read as a good replay";
        ASSERT_NE(refused.Fault().message.find(Path("bad.replay")), std::string::npos) << refused.Fault().message;
    }
}

TEST_F(ReplayTest, ACopyMidLaunchIsTheWholeReplaySoFarAndTheRecordingGoesOn) {
    const ReplayHeader header = TestHeader();
    // Stays alive to the end of the test, so every copy below is made while the writer still
    // exists.
    ReplayWriter writer(Path("run.replay"), header);
    const Replay before = WriteTestReplay(writer, 5000);
    ASSERT_TRUE(writer.CopySoFar(Path("copy.replay")));
    platform::Result<Replay> copy = ReplayReader::Read(Path("copy.replay"));
    ASSERT_TRUE(copy) << copy.Fault().message;
    ExpectSameReplay(*copy, before);

    // A frame without events and with a time that no earlier frame has, so the last frame read
    // back can only be this one.
    writer.EndFrame(0.5f);
    // Called explicitly because the file is read while the writer is still in scope.
    writer.Finish();
    platform::Result<Replay> whole = ReplayReader::Read(Path("run.replay"));
    ASSERT_TRUE(whole) << whole.Fault().message;
    ASSERT_EQ(whole->frames.size(), before.frames.size() + 1);
    EXPECT_EQ(whole->frames.back().delta, 0.5f);
    // Copying must still work once the recording is finished, and then gives the finished file
    // byte for byte.
    ASSERT_TRUE(writer.CopySoFar(Path("finished.replay")));
    EXPECT_EQ(ReadAll(Path("finished.replay")), ReadAll(Path("run.replay")));
}

} // namespace
