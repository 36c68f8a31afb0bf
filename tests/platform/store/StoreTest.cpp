/*
 * Exercises the save store against real files: values, commits, damaged and newer files, paths
 * that can't be used, failed writes and sudden kills. The usual path is to open, set values,
 * commit, destroy the store and open the same path again, because a live store also answers from
 * writes that never reached the disk. The old store must be gone before the path is reopened,
 * since a save in use is refused. Bad files are built from plain SQLite, raw bytes or cut-down
 * copies of real saves. Cases that need a full disk, a kill or an ordinary user run in a child
 * process and are skipped where there is none.
 */
#include "platform/store/Store.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <random>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string. The tests lean on this: a log that doesn't
// exist before and after a step compares equal without a special case.
std::string ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file when
// this returns. Earlier content is replaced.
void WriteBytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The generator's sequence is fixed by the C++ standard, so one seed gives the same garbage on
// every run and platform, and a failing case can be repeated.
std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

struct SqliteCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};

// Builds fixture files with plain SQLite, the way another program (or a broken one) could have.
void RunSql(const std::string &path, const char *sql) {
    // SQLite usually hands back a connection even when opening fails, and it still has to be
    // closed. So the handle is given its owner before the result is checked.
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open(path.c_str(), &raw);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    ASSERT_EQ(opened, SQLITE_OK) << path;
    char *error = nullptr;
    const int code = sqlite3_exec(db.get(), sql, nullptr, nullptr, &error);
    // The text is copied and SQLite's own buffer freed before the assertion, which returns from
    // this function when it fails.
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    ASSERT_EQ(code, SQLITE_OK) << message;
}

// Compares the stored bits. Unlike ==, this tells -0 from 0, and it lets no rounding of the last
// digit through.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Gives each test its own new folder, so saves, logs and files set aside by one test can't be seen
// by another.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the six X's in place, so it needs a buffer it
        // may change.
        std::string pattern = (fs::temp_directory_path() / "store-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The read-only test takes write permission away from the folder, and without it the files
        // inside can't be removed. Errors go into a code so that cleaning up can't throw.
        fs::permissions(_dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(_dir, ec);
    }

    std::string PathOf(const std::string &name) const { return (_dir / name).string(); }

    // On failure this records the fault and returns null, so callers assert the pointer before
    // using it. It uses EXPECT because a failing ASSERT can't return from a function that has a
    // result.
    static std::unique_ptr<Store> OpenOk(const std::string &path) {
        Result<std::unique_ptr<Store>> store = Store::Open(path);
        EXPECT_TRUE(store.Ok()) << store.Fault().message;
        return store ? std::move(store.Value()) : nullptr;
    }

    fs::path _dir;
};

// Keys come from outside: one that would break a query built by pasting text is just a key.
constexpr const char *kHostileKey = "it's'); DROP TABLE kv; --";

TEST_F(StoreTest, ValuesRoundTripExactlyAcrossRestart) {
    const int ints[] = {0, 1, -1, 12, INT_MAX, INT_MIN};
    // 3.0f and 16777216.0f come back from the NUMERIC column as integers, the rest as reals.
    const float floats[] = {0.1f,        -1.5f, 3.0f,        1e-45f,   FLT_MIN,   FLT_MAX,    -FLT_MAX,
                            16777216.0f, 1e30f, 0.33333334f, INFINITY, -INFINITY, 123456.789f};
    // Neither folder exists yet; opening the store has to create both.
    const std::string path = PathOf("nested/folders/save.db");
    {
        std::unique_ptr<Store> store = OpenOk(path);
        ASSERT_TRUE(store);
        for (std::size_t i = 0; i < std::size(ints); ++i)
            store->SetInt("int" + std::to_string(i), ints[i]);
        for (std::size_t i = 0; i < std::size(floats); ++i)
            store->SetFloat("float" + std::to_string(i), floats[i]);
        store->SetInt(kHostileKey, 9);
        // The NUMERIC column turns -0.0 into the integer 0, so the sign can't survive on disk. The
        // store has to drop it when the value is set, or a game would read one value before a
        // restart and another after it.
        store->SetFloat("negativeZero", -0.0f);
        EXPECT_FALSE(std::signbit(store->GetFloat("negativeZero"))) << "-0 must read as it will after a restart";
        ASSERT_TRUE(store->Commit().Ok());
    }
    ASSERT_TRUE(Store::CheckIntegrity(path).Ok()) << Store::CheckIntegrity(path).Fault().message;
    std::unique_ptr<Store> store = OpenOk(path);
    ASSERT_TRUE(store);
    for (std::size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(store->GetInt("int" + std::to_string(i)), ints[i]) << i;
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        const float read = store->GetFloat("float" + std::to_string(i));
        EXPECT_TRUE(SameBits(read, floats[i])) << "wrote " << floats[i] << ", read " << read;
    }
    EXPECT_EQ(store->GetInt(kHostileKey), 9);
    EXPECT_TRUE(store->HasKey("negativeZero"));
    EXPECT_FALSE(std::signbit(store->GetFloat("negativeZero")));
}

TEST_F(StoreTest, MissingKeysAndWrongKindsReadZero) {
    const std::string path = PathOf("save.db");
    {
        std::unique_ptr<Store> store = OpenOk(path);
        ASSERT_TRUE(store);
        store->SetInt("Money", 5);
        store->SetFloat("Speed", 2.5f);
        // The second write changes the key's kind as well as its value. Afterwards it reads as 1.5
        // for a float and as 0 for an int; the fraction is not cut down to 1, and the old 7 is
        // gone.
        store->SetInt("Switched", 7);
        store->SetFloat("Switched", 1.5f);
        ASSERT_TRUE(store->Commit().Ok());
    }
    std::unique_ptr<Store> store = OpenOk(path);
    ASSERT_TRUE(store);
    struct Case {
        const char *key;
        bool has;
        int asInt;
        float asFloat;
    };
    // The lower-case "money" row shows that keys are case-sensitive. A key of the other kind still
    // counts as present, although it reads as zero.
    const Case cases[] = {
        {"Nothing", false, 0, 0.0f}, {"money", false, 0, 0.0f},   {"Money", true, 5, 0.0f},
        {"Speed", true, 0, 2.5f},    {"Switched", true, 0, 1.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store->HasKey(c.key), c.has);
        EXPECT_EQ(store->GetInt(c.key), c.asInt);
        EXPECT_EQ(store->GetFloat(c.key), c.asFloat);
    }
}

TEST_F(StoreTest, PendingWritesAreReadBeforeCommitAndDroppedIfNeverCommitted) {
    const std::string path = PathOf("save.db");
    // Catches the line logged when the store is destroyed with changes still pending at the end of
    // the block.
    LogCapture log;
    {
        std::unique_ptr<Store> store = OpenOk(path);
        ASSERT_TRUE(store);
        store->SetInt("Money", 40);
        EXPECT_TRUE(store->HasKey("Money"));
        EXPECT_EQ(store->GetInt("Money"), 40);
        store->SetInt("Money", 41);
        EXPECT_EQ(store->GetInt("Money"), 41);
    }
    EXPECT_TRUE(log.Contains("never committed"));
    std::unique_ptr<Store> store = OpenOk(path);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->HasKey("Money"));
}

TEST_F(StoreTest, AFrameCommitsAtMostOneTransactionAndOnlyChangedValues) {
    const std::string path = PathOf("save.db");
    {
        std::unique_ptr<Store> store = OpenOk(path);
        ASSERT_TRUE(store);
        store->SetInt("Money", 5);
        store->SetInt("Gems", 2);
        store->SetFloat("Volume", 0.5f);
        store->SetInt("Money", 6);
        ASSERT_TRUE(store->Commit().Ok());
        EXPECT_EQ(store->CommitCount(), 1);
        // Four writes went to three keys. Money was set to 5 and then 6, and only its last value
        // is written, so the count is 3.
        EXPECT_EQ(store->WrittenValueCount(), 3);

        ASSERT_TRUE(store->Commit().Ok());
        EXPECT_EQ(store->CommitCount(), 1) << "a frame without writes commits nothing";
    }
    std::unique_ptr<Store> store = OpenOk(path);
    ASSERT_TRUE(store);
    struct Frame {
        const char *name;
        void (*write)(Store &);
        int transactions;
        int values;
    };
    // The frames run in this order on one store, and each starts from what the one before left.
    // Money is 6 until the fourth frame, which writes 7 and then 8: one value in one transaction,
    // as Volume is set to what it already holds. Going to 100 and back to 6 writes nothing, while
    // Gems going from int 2 to float 2 counts as a change.
    const Frame frames[] = {
        {"same values as loaded",
         [](Store &s) { s.SetInt("Money", 6), s.SetInt("Gems", 2), s.SetFloat("Volume", 0.5f); }, 0, 0},
        {"changed and put back", [](Store &s) { s.SetInt("Money", 100), s.SetInt("Money", 6); }, 0, 0},
        {"same number, other kind", [](Store &s) { s.SetFloat("Gems", 2.0f); }, 1, 1},
        {"one of three changed",
         [](Store &s) { s.SetInt("Money", 7), s.SetInt("Money", 8), s.SetFloat("Volume", 0.5f); }, 1, 1},
        {"a new key", [](Store &s) { s.SetInt("Kills", 0); }, 1, 1},
    };
    for (const Frame &frame : frames) {
        SCOPED_TRACE(frame.name);
        // The counters run over the store's whole life, so each frame is judged by the difference.
        const int transactionsBefore = store->CommitCount();
        const int valuesBefore = store->WrittenValueCount();
        frame.write(*store);
        ASSERT_TRUE(store->Commit().Ok());
        EXPECT_EQ(store->CommitCount() - transactionsBefore, frame.transactions);
        EXPECT_EQ(store->WrittenValueCount() - valuesBefore, frame.values);
    }
    // Must come before the next line. Assigning directly would open the path while the old store
    // still held it, and that open would be refused.
    store.reset();
    store = OpenOk(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("Money"), 8);
    EXPECT_EQ(store->GetFloat("Gems"), 2.0f);
    // Kills was saved as 0, which GetInt also returns for an absent key, so only HasKey can show
    // that it was kept.
    EXPECT_TRUE(store->HasKey("Kills"));
}

TEST_F(StoreTest, EachCommittedChangeIsLoggedOnce) {
    std::unique_ptr<Store> store = OpenOk(PathOf("save.db"));
    ASSERT_TRUE(store);
    LogCapture log;
    store->SetInt("Money", 12);
    store->SetFloat("Volume", 0.1f);
    EXPECT_EQ(log.Count("committed"), 0) << "nothing is committed before Commit";
    ASSERT_TRUE(store->Commit().Ok());
    // Setting the value already saved is no change, so the second commit must add no line for
    // Money.
    store->SetInt("Money", 12);
    ASSERT_TRUE(store->Commit().Ok());

    std::vector<std::string> committed;
    for (const LogLine &line : log.Lines()) {
        // Finding the word at position 0 means the line starts with it, so lines that merely
        // contain it are passed over.
        if (line.text.rfind("committed", 0) != 0)
            continue;
        EXPECT_EQ(line.level, LogLevel::Debug);
        EXPECT_EQ(line.tag, "store");
        committed.push_back(line.text);
    }
    // The order of values within one commit is not part of what is tested, so the lines are sorted
    // before comparing.
    std::sort(committed.begin(), committed.end());
    EXPECT_EQ(committed, (std::vector<std::string>{"committed Money=12", "committed Volume=0.1"}));
}

// Three hundred keys fill several pages, so cutting the file in half loses pages that its header
// still counts. The inner block closes the store first, which brings all its data into the main
// file.
void MakeRealStoreThenTruncate(const std::string &path) {
    {
        Result<std::unique_ptr<Store>> store = Store::Open(path);
        ASSERT_TRUE(store.Ok()) << store.Fault().message;
        for (int i = 0; i < 300; ++i)
            store.Value()->SetInt("Upgrade" + std::to_string(i), i);
        ASSERT_TRUE(store.Value()->Commit().Ok());
    }
    ASSERT_FALSE(fs::exists(path + "-wal")) << "a closed store keeps everything in the main file";
    fs::resize_file(path, fs::file_size(path) / 2);
}

// A damaged file with its own write-ahead log beside it (the game was killed): the log must go aside with it, or the
// fresh save would replay it.
void MakeTruncatedStoreWithItsLog(const std::string &path) {
    const std::string live = path + ".live";
    {
        Result<std::unique_ptr<Store>> store = Store::Open(live);
        ASSERT_TRUE(store.Ok()) << store.Fault().message;
        for (int i = 0; i < 300; ++i)
            store.Value()->SetInt("Upgrade" + std::to_string(i), i);
        ASSERT_TRUE(store.Value()->Commit().Ok());
    }
    // A second session on the same file stays open while the copies are made. Its commit of Money
    // is then still in the log beside the file, just as a killed game would leave it.
    Result<std::unique_ptr<Store>> store = Store::Open(live);
    ASSERT_TRUE(store.Ok()) << store.Fault().message;
    store.Value()->SetInt("Money", 1);
    ASSERT_TRUE(store.Value()->Commit().Ok());
    fs::copy_file(live, path);
    fs::copy_file(live + "-wal", path + "-wal");
    // Only the copied main file is cut; its log stays whole. Replaying that log into a fresh save
    // is what would bring old data back.
    fs::resize_file(path, fs::file_size(path) / 2);
}

// The table layout that the store accepts. With user_version 1 in front of it, a case below is bad
// only through the row it inserts.
constexpr const char *kOurTable = "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL "
                                  "CHECK(kind IN ('int','float')), value NUMERIC NOT NULL);";
// The CHECK above would reject a row of kind 'bool' while the fixture is built, so that one case
// needs a table without it.
constexpr const char *kTableWithoutCheck = "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, "
                                           "value NUMERIC NOT NULL);";

// The makers are plain functions or lambdas without captures, so one pointer type holds both. The
// damage test also compares that pointer to recognise a particular case.
struct DamageCase {
    const char *name;
    void (*make)(const std::string &path);
};

// Each row is damaged in its own way, from bytes that are no database to a well-formed table
// holding one impossible value. In the row with a database header, the length 16 takes in the
// string's closing zero, which belongs to SQLite's file header.
const DamageCase kDamageCases[] = {
    {"garbage", [](const std::string &p) { WriteBytes(p, RandomBytes(5000, 1)); }},
    {"garbage after a database header",
     [](const std::string &p) { WriteBytes(p, std::string("SQLite format 3", 16) + RandomBytes(8192, 2)); }},
    {"truncated to half", MakeRealStoreThenTruncate},
    {"truncated, with its write-ahead log", MakeTruncatedStoreWithItsLog},
    {"table missing", [](const std::string &p) { RunSql(p, "PRAGMA user_version=1; CREATE TABLE other(x);"); }},
    {"wrong columns",
     [](const std::string &p) {
         RunSql(p, "PRAGMA user_version=1; CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value NUMERIC NOT NULL);");
     }},
    {"key not the primary key",
     [](const std::string &p) {
         // The three columns are right, but without a primary key the table could hold the same
         // key twice.
         RunSql(p, "PRAGMA user_version=1; CREATE TABLE kv(key TEXT NOT NULL, kind TEXT NOT NULL, value NUMERIC NOT "
                   "NULL);");
     }},
    {"another program's database",
     [](const std::string &p) { RunSql(p, "CREATE TABLE scores(name TEXT, points INTEGER);"); }},
    {"unknown kind",
     [](const std::string &p) {
         RunSql(p, (std::string("PRAGMA user_version=1;") + kTableWithoutCheck +
                    "INSERT INTO kv VALUES('Money','bool',1);")
                       .c_str());
     }},
    {"int holding text",
     [](const std::string &p) {
         // A NUMERIC column converts text only if it looks like a number, so 'lots' stays text
         // under the kind int.
         RunSql(p, (std::string("PRAGMA user_version=1;") + kOurTable + "INSERT INTO kv VALUES('Money','int','lots');")
                       .c_str());
     }},
    {"int holding a fraction",
     [](const std::string &p) {
         // 2.5 can't become an integer without loss, so it stays a real number although the row
         // claims an int.
         RunSql(
             p,
             (std::string("PRAGMA user_version=1;") + kOurTable + "INSERT INTO kv VALUES('Money','int',2.5);").c_str());
     }},
    {"int out of range",
     [](const std::string &p) {
         // Ten billion fits SQLite's 64-bit integers but not a 32-bit int, whose largest value is
         // 2147483647.
         RunSql(p, (std::string("PRAGMA user_version=1;") + kOurTable +
                    "INSERT INTO kv VALUES('Money','int',10000000000);")
                       .c_str());
     }},
    {"float out of range",
     [](const std::string &p) {
         // 1e300 is a valid double, but a float ends near 3.4e38, so reading it back would give
         // infinity rather than the saved number.
         RunSql(p, (std::string("PRAGMA user_version=1;") + kOurTable + "INSERT INTO kv VALUES('Speed','float',1e300);")
                       .c_str());
     }},
    {"float holding a blob",
     [](const std::string &p) {
         RunSql(p, (std::string("PRAGMA user_version=1;") + kOurTable + "INSERT INTO kv VALUES('Speed','float',x'00');")
                       .c_str());
     }},
    {"negative schema version",
     [](const std::string &p) { RunSql(p, (std::string("PRAGMA user_version=-1;") + kOurTable).c_str()); }},
};

TEST_F(StoreTest, DamagedFileIsSetAsideAndAFreshSaveStarted) {
    for (const DamageCase &c : kDamageCases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(std::string(c.name) + ".db");
        c.make(path);
        const std::string damagedBytes = ReadBytes(path);
        const std::string logBytes = ReadBytes(path + "-wal");
        // Checks the fixture itself: the one case meant to have a log must have one, and no other
        // may, or the log checks below would prove nothing.
        EXPECT_EQ(c.make == MakeTruncatedStoreWithItsLog, !logBytes.empty());
        ASSERT_FALSE(damagedBytes.empty());
        EXPECT_FALSE(Store::CheckIntegrity(path).Ok());
        // Compared inside one condition, so a failure prints the message and not thousands of raw
        // bytes.
        ASSERT_TRUE(ReadBytes(path) == damagedBytes && ReadBytes(path + "-wal") == logBytes)
            << "checking must not change the file";

        LogCapture log;
        {
            std::unique_ptr<Store> store = OpenOk(path);
            ASSERT_TRUE(store);
            // Money could come back only from the old log, and Upgrade1 only from the old main
            // file. Neither may show up in the fresh save.
            EXPECT_FALSE(store->HasKey("Money"));
            EXPECT_FALSE(store->HasKey("Upgrade1"));
            store->SetInt("Money", 3);
            ASSERT_TRUE(store->Commit().Ok());
        }
        const std::string aside = path + ".damaged-1";
        EXPECT_TRUE(ReadBytes(aside) == damagedBytes) << "the damaged file is kept as it was";
        // In the cases without a log both sides read as empty, so the same line also shows that no
        // log was invented.
        EXPECT_TRUE(ReadBytes(aside + "-wal") == logBytes) << "the file's log moves with it";
        for (const char *companion : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(path + companion)) << companion << " left beside the closed fresh save";
        bool warned = false;
        // One warning must hold both names. The blank after the path matters: the new name begins
        // with the old one, so without it a line naming only the new file would pass.
        for (const LogLine &line : log.Lines())
            warned = warned || (line.level == LogLevel::Warning && line.text.find(path + " ") != std::string::npos &&
                                line.text.find(aside) != std::string::npos);
        EXPECT_TRUE(warned) << "a warning names the damaged file and where it went";

        EXPECT_TRUE(Store::CheckIntegrity(path).Ok());
        // A second open must take the fresh save as good. If it did not, the file would be set
        // aside again as damaged-2.
        std::unique_ptr<Store> reopened = OpenOk(path);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->GetInt("Money"), 3);
        EXPECT_FALSE(fs::exists(path + ".damaged-2")) << "the fresh save is not damaged";
    }
}

TEST_F(StoreTest, SettingAsideNeverOverwritesAnEarlierDamagedFile) {
    const std::string path = PathOf("save.db");
    // Number 1 is taken by a file and number 2 by nothing but a log. A number is free only when
    // both names are, since the log moves along with its file, so the garbage has to go to number
    // 3.
    WriteBytes(path + ".damaged-1", "first");
    WriteBytes(path + ".damaged-2-wal", "log of the second");
    const std::string garbage = RandomBytes(3000, 3);
    WriteBytes(path, garbage);

    ASSERT_TRUE(OpenOk(path));
    EXPECT_EQ(ReadBytes(path + ".damaged-1"), "first");
    EXPECT_EQ(ReadBytes(path + ".damaged-2-wal"), "log of the second");
    EXPECT_FALSE(fs::exists(path + ".damaged-2"));
    EXPECT_EQ(ReadBytes(path + ".damaged-3"), garbage);
}

// A newer version's save, as it is left when that version was killed mid-session: its log still beside it.
void MakeNewerSaveWithLog(const std::string &path) {
    const std::string live = path + ".live";
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(live.c_str(), &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    // The exclusive lock is set before the switch to write-ahead logging; in that order SQLite
    // keeps its log index in memory and makes no -shm file. The version 2 is what marks the save
    // as newer.
    const std::string sql = std::string("PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; "
                                        "PRAGMA user_version=2;") +
                            kOurTable + "INSERT INTO kv VALUES('Money','int',9);";
    ASSERT_EQ(sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Copied while the connection is still open, because closing it would merge the log into the
    // main file and delete it.
    fs::copy_file(live, path);
    fs::copy_file(live + "-wal", path + "-wal");
}

TEST_F(StoreTest, NewerSchemaIsRefusedAndLeftByteIdentical) {
    const DamageCase cases[] = {
        {"closed cleanly",
         [](const std::string &p) {
             RunSql(p, (std::string("PRAGMA user_version=2;") + kOurTable + "INSERT INTO kv VALUES('Money','int',9);")
                           .c_str());
         }},
        {"with its write-ahead log", MakeNewerSaveWithLog},
    };
    for (const DamageCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(std::string(c.name) + ".db");
        c.make(path);
        const std::string before = ReadBytes(path);
        const std::string logBefore = ReadBytes(path + "-wal");

        Result<std::unique_ptr<Store>> store = Store::Open(path);
        ASSERT_FALSE(store.Ok());
        EXPECT_NE(store.Fault().message.find(path), std::string::npos) << store.Fault().message;
        EXPECT_NE(store.Fault().message.find("newer"), std::string::npos) << store.Fault().message;
        EXPECT_FALSE(Store::CheckIntegrity(path).Ok());

        EXPECT_TRUE(ReadBytes(path) == before);
        EXPECT_TRUE(ReadBytes(path + "-wal") == logBefore);
        // The -wal file is not in this list, since one case brings its own. Its bytes were
        // compared just above, and an absent log reads as empty.
        for (const char *left : {".damaged-1", "-journal", "-shm"})
            EXPECT_FALSE(fs::exists(path + left)) << left;
    }
}

TEST_F(StoreTest, UnusablePathIsRefusedNamingIt) {
    // The maker puts something unusable in the test's folder, or just names a path, and returns
    // the path to open. The last field is text that the refusal has to contain.
    struct Case {
        const char *name;
        std::string (*make)(const fs::path &dir);
        const char *says;
    };
    const Case cases[] = {
        {"a folder at the path",
         [](const fs::path &dir) {
             fs::create_directory(dir / "save.db");
             return (dir / "save.db").string();
         },
         "as the save file: it is a folder"},
#ifndef __EMSCRIPTEN__ // the browser's file system has no FIFOs, sockets or devices to refuse
        // Opened by SQLite, a FIFO would wait forever for a writer.
        {"a FIFO at the path",
         [](const fs::path &dir) {
             mkfifo((dir / "pipe.db").c_str(), 0600);
             return (dir / "pipe.db").string();
         },
         "as the save file: it is a FIFO (named pipe)"},
        {"a socket at the path",
         [](const fs::path &dir) {
             const std::string path = (dir / "socket.db").string();
             // The address starts out all zero and the copy stops one byte short of the end, so
             // the path stays terminated even if it had to be cut.
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             // Binding is what creates the socket's file, and closing the descriptor leaves that
             // file in place for the store to find.
             bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
             close(fd);
             return path;
         },
         "as the save file: it is a socket"},
        // Opened by SQLite, a device would get a stray journal beside it.
        {"a device at the path", [](const fs::path &) { return std::string("/dev/null"); },
         "as the save file: it is a character device"},
        {"a link to a device",
         [](const fs::path &dir) {
             // The message has to name what the link leads to, so the check must follow links and
             // not judge the link itself.
             fs::create_symlink("/dev/null", dir / "link.db");
             return (dir / "link.db").string();
         },
         "as the save file: it is a character device"},
#endif
        {"parent is a regular file",
         [](const fs::path &dir) {
             WriteBytes((dir / "blocker").string(), "not a folder");
             return (dir / "blocker" / "save.db").string();
         },
         "blocker"},
        {"empty path", [](const fs::path &) { return std::string(); }, "the save file path is empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(_dir);
        Result<std::unique_ptr<Store>> store = Store::Open(path);
        ASSERT_FALSE(store.Ok());
        EXPECT_NE(store.Fault().message.find(path), std::string::npos) << store.Fault().message;
        EXPECT_NE(store.Fault().message.find(c.says), std::string::npos) << store.Fault().message;
        for (const char *left : {".damaged-1", "-journal", "-wal", "-shm"})
            EXPECT_FALSE(fs::exists(path + left)) << left;
    }
    // The folder put at the save path by the first case must still be there: something that is no
    // save may not be moved aside like a damaged one.
    EXPECT_TRUE(fs::is_directory(_dir / "save.db"));
}

TEST_F(StoreTest, ASaveInUseIsRefusedAndKeepsItsProgress) {
    const std::string path = PathOf("save.db");
    std::unique_ptr<Store> first = OpenOk(path);
    ASSERT_TRUE(first);
    first->SetInt("Money", 5);
    ASSERT_TRUE(first->Commit().Ok());

    Result<std::unique_ptr<Store>> second = Store::Open(path);
    ASSERT_FALSE(second.Ok()) << "two writers of one save would overwrite each other's progress";
    EXPECT_NE(second.Fault().message.find(path), std::string::npos) << second.Fault().message;
    EXPECT_NE(second.Fault().message.find("in use"), std::string::npos) << second.Fault().message;
    // A locked save is not a damaged one. Setting it aside would pull the file away from the store
    // that is using it.
    EXPECT_FALSE(fs::exists(path + ".damaged-1"));

    // The refused second open must not disturb the first store, which goes on committing.
    first->SetInt("Money", 6);
    EXPECT_TRUE(first->Commit().Ok());
    first.reset();
    std::unique_ptr<Store> reopened = OpenOk(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetInt("Money"), 6);
}

// The first problem found, or empty: a read-only save or folder is refused naming the file, never set aside.
std::string ReadOnlyProblem(const fs::path &dir) {
    // Returns an empty string when opening failed and the fault names the file, and otherwise says
    // what went wrong. Plain text is used because this also runs in a child process, which reports
    // back through its error output and exit status.
    const auto refused = [](const std::string &file) -> std::string {
        Result<std::unique_ptr<Store>> store = Store::Open(file);
        if (store.Ok())
            return file + " was opened for writing";
        if (store.Fault().message.find(file) == std::string::npos)
            return "the message does not name " + file + ": " + store.Fault().message;
        return {};
    };
    const std::string path = (dir / "save.db").string();
    {
        Result<std::unique_ptr<Store>> store = Store::Open(path);
        if (!store)
            return store.Fault().message;
        store.Value()->SetInt("Money", 5);
        if (!store.Value()->Commit())
            return "the first commit failed";
    }
    // The same kind of garbage is set aside when it can be written. Here it becomes read-only, so
    // the lack of permission has to win over the damage.
    const std::string garbagePath = (dir / "garbage.db").string();
    WriteBytes(garbagePath, RandomBytes(4000, 4));
    for (const std::string &file : {path, garbagePath}) {
        const std::string before = ReadBytes(file);
        // This replaces the whole permission set, leaving the owner nothing but reading.
        fs::permissions(file, fs::perms::owner_read);
        if (std::string problem = refused(file); !problem.empty())
            return problem;
        if (ReadBytes(file) != before)
            return file + " changed";
        if (fs::exists(file + ".damaged-1"))
            return file + " was set aside";
        // Write permission is given back so that the next step tests the folder's permission
        // alone.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    // Without write permission on the folder, no log can be created beside the good save and
    // new.db can't be created at all. Both must be refused, although the save itself is writable.
    // TearDown restores the folder.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    for (const std::string &file : {path, (dir / "new.db").string()})
        if (std::string problem = refused(file); !problem.empty())
            return problem;
    return {};
}

TEST_F(StoreTest, ReadOnlyFileOrFolderIsRefusedNotSetAside) {
    if (geteuid() != 0) {
        EXPECT_EQ(ReadOnlyProblem(_dir), "");
        return;
    }
#if GTEST_HAS_DEATH_TEST
    // Permission bits do not stop root, so the check runs as an ordinary user, in a child process.
    const passwd *nobody = getpwnam("nobody");
    if (nobody == nullptr)
        GTEST_SKIP() << "running as root, where permission bits do not stop writes, and there is no user 'nobody' "
                        "to run the check as";
    // mkdtemp makes the folder private to its owner, here root. The ordinary user must own it to
    // create files there and to change its permissions.
    ASSERT_EQ(chown(_dir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const auto asNobody = [&] {
        // The group has to change first: once the user is no longer root, the process may not
        // change its group any more.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
            std::fprintf(stderr, "could not become the user nobody\n");
            // Leaves the child at once, without running the test program's own exit handlers a
            // second time.
            std::_Exit(1);
        }
        const std::string problem = ReadOnlyProblem(_dir);
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::_Exit(problem.empty() ? 0 : 1);
    };
    EXPECT_EXIT(asNobody(), ::testing::ExitedWithCode(0), "");
#else
    GTEST_SKIP() << "running as root, where permission bits do not stop writes, and this platform has no child "
                    "process to run the check as another user (wasm)";
#endif
}

#if GTEST_HAS_DEATH_TEST
// Runs in a child process: a file size limit stands in for a full disk.
void CommitAgainstFullDisk(const std::string &path) {
    // Ends the child, so nothing after a call to it runs, and the checks below need no early
    // returns. The reason goes to the error output, which the death test shows when the exit
    // status is not 0.
    const auto fail = [](const std::string &why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::_Exit(1);
    };
    Result<std::unique_ptr<Store>> opened = Store::Open(path);
    if (!opened)
        fail(opened.Fault().message);
    Store &store = *opened.Value();
    store.SetInt("Money", 1);
    if (!store.Commit())
        fail("first commit failed");

    // Writing past the limit normally kills the process with this signal. When it is ignored the
    // write fails with an error instead, as it would on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Keeps the old limits for the retry. Only the soft limit is lowered below, and a process may
    // raise that again up to the hard one.
    const rlimit unlimited = limit;
    // The limit applies to each file separately. Taking the larger of the save and its log lets
    // writes within the present sizes succeed, while anything that makes the larger file grow
    // fails.
    limit.rlim_cur = std::max(fs::file_size(path), fs::file_size(path + "-wal"));
    setrlimit(RLIMIT_FSIZE, &limit);

    constexpr int kKeys = 400;
    for (int i = 0; i < kKeys; ++i)
        store.SetInt("AchievementWithAFairlyLongName" + std::to_string(i), i);
    store.SetInt("Money", 2);
    const Result<void> full = store.Commit();
    if (full.Ok())
        fail("a commit past the size limit reported success");
    if (full.Fault().message.find(path) == std::string::npos)
        fail("the error does not name the file: " + full.Fault().message);
    // The store must go on answering with the new values, or the game would fall back to old
    // progress because of a disk error.
    if (store.GetInt("Money") != 2 || store.GetInt("AchievementWithAFairlyLongName7") != 7)
        fail("the failed commit lost the pending values from memory");
    if (!store.CommitFailing() || !store.HasUncommittedChanges())
        fail("the failed commit is not reported as failing with changes left to save");
    const int transactions = store.CommitCount();

    setrlimit(RLIMIT_FSIZE, &unlimited);
    // No value is set again before the retry. The one new transaction has to come from the changes
    // the store kept.
    if (!store.Commit() || store.CommitCount() != transactions + 1)
        fail("the retry did not commit");
    if (store.CommitFailing() || store.HasUncommittedChanges())
        fail("a commit that went through still reads as failing");
    // Closes the save, so that the check and the reopen below see the file alone and are not
    // refused because it is in use.
    opened.Value().reset();

    if (const Result<void> check = Store::CheckIntegrity(path); !check)
        fail(check.Fault().message);
    Result<std::unique_ptr<Store>> reopened = Store::Open(path);
    if (!reopened || reopened.Value()->GetInt("Money") != 2 ||
        reopened.Value()->GetInt("AchievementWithAFairlyLongName" + std::to_string(kKeys - 1)) != kKeys - 1)
        fail("the retried values did not reach the file");
    std::_Exit(0);
}
#endif

TEST_F(StoreTest, FailedCommitKeepsChangesAndTheNextCommitRetries) {
#if GTEST_HAS_DEATH_TEST
    const std::string path = PathOf("save.db");
    EXPECT_EXIT(CommitAgainstFullDisk(path), ::testing::ExitedWithCode(0), "");
#else
    GTEST_SKIP() << "the file size limit needs a child process, and this platform has none (wasm)";
#endif
}

TEST_F(StoreTest, VanishedFileIsReportedThenRecreatedWithAllProgress) {
    const std::string path = PathOf("save.db");
    std::unique_ptr<Store> store = OpenOk(path);
    ASSERT_TRUE(store);
    store->SetInt("Money", 3);
    store->SetFloat("Volume", 0.25f);
    ASSERT_TRUE(store->Commit().Ok());

    // On Unix an open file can still be written after its name is gone, so the writes alone would
    // not fail. The store has to notice that nothing is left at the path, or progress would go
    // into a file nobody can open again.
    fs::remove(path);
    fs::remove(path + "-wal");
    store->SetInt("Money", 4);
    const Result<void> lost = store->Commit();
    ASSERT_FALSE(lost.Ok());
    EXPECT_NE(lost.Fault().message.find(path), std::string::npos) << lost.Fault().message;
    EXPECT_EQ(store->GetInt("Money"), 4);

    // The new file must hold everything, not just the change still pending. Volume was committed
    // before the loss and not touched since, yet it has to be there after the restart.
    ASSERT_TRUE(store->Commit().Ok());
    store.reset();
    store = OpenOk(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("Money"), 4);
    EXPECT_EQ(store->GetFloat("Volume"), 0.25f);
}

// Long keys written together every frame, so one commit spans several file pages and a kill can fall between them.
const std::vector<std::string> &LedgerKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> made;
        // Each key is about 158 bytes, so 120 of them come to about 19 KB before their values are
        // counted. That is several pages at SQLite's usual 4096 bytes.
        for (int i = 0; i < 120; ++i)
            made.push_back("Ledger" + std::to_string(i) + std::string(150, 'x'));
        return made;
    }();
    return keys;
}

TEST_F(StoreTest, KillingTheGameMidCommitNeverCorruptsOrLosesCommittedFrames) {
#if !GTEST_HAS_DEATH_TEST
    GTEST_SKIP() << "the game is killed as a child process, and this platform has none (wasm)";
#endif
    const std::string path = PathOf("save.db");
    // The child publishes each Money value after its commit returned; shared memory, so a kill cannot tear it.
    void *shared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    // The counter is built inside the shared mapping before the first fork, so every child writes
    // to the same number the parent reads. It is never reset between kills.
    std::atomic<int> *lastCommitted = new (shared) std::atomic<int>(0);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Up to 40 ms, so the kill can fall in the opening, in the middle of a commit or between two
    // commits.
    std::uniform_int_distribution<int> microseconds(0, 40000);
    int previousMoney = 0;
    constexpr int kKills = 16;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never leaves this branch by itself unless something fails: status 2 means the
        // save didn't open, and 3 that a commit failed. Otherwise it writes frames until it is
        // killed.
        if (child == 0) {
            Result<std::unique_ptr<Store>> store = Store::Open(path);
            if (!store)
                std::_Exit(2);
            int money = store.Value()->GetInt("Money");
            while (true) {
                store.Value()->SetInt("Money", ++money);
                for (const std::string &key : LedgerKeys())
                    store.Value()->SetInt(key, money);
                if (!store.Value()->Commit())
                    std::_Exit(3);
                // A kill between the commit's return and this line leaves the file one frame ahead
                // of the published number, and the checks below allow for exactly that.
                lastCommitted->store(money);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure that the child is really gone, and its lock on the save with it,
        // before the parent opens the file.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited early with status " << WEXITSTATUS(status);

        if (!fs::exists(path))
            continue;
        // Checked before opening, because Open would set a damaged file aside and start afresh,
        // which would hide the damage.
        const Result<void> check = Store::CheckIntegrity(path);
        // Killed inside its very first open, the file may not have its table yet; after that it must be whole.
        if (previousMoney > 0 || lastCommitted->load() > 0) {
            ASSERT_TRUE(check.Ok()) << check.Fault().message;
        }
        std::unique_ptr<Store> store = OpenOk(path);
        ASSERT_TRUE(store);
        const int money = store->GetInt("Money");
        // Every key was set to the same number in a frame, so a single key that differs from Money
        // shows a commit that landed only in part.
        for (const std::string &key : LedgerKeys())
            ASSERT_EQ(store->GetInt(key), money) << key << ": a frame's writes landed only in part";
        const int published = lastCommitted->load();
        // If the child published 41, the file may hold 41, or 42 when the kill came after the
        // commit but before it was published. A 40 would be lost progress, and 43 can't be
        // explained.
        EXPECT_GE(money, published) << "a commit that returned was lost";
        EXPECT_LE(money, published + 1) << "at most the commit in flight may land unpublished";
        EXPECT_GE(money, previousMoney);
        previousMoney = money;
    }
    EXPECT_GT(previousMoney, 0) << "the child never got to commit; the kills proved nothing";
    // No open during the kills may have taken the save for damaged, even if the numbers happened
    // to agree.
    for (const fs::directory_entry &entry : fs::directory_iterator(_dir))
        EXPECT_EQ(entry.path().string().find(".damaged"), std::string::npos) << entry.path();
    // The object was placed in the mapping by hand, so it is also destroyed by hand, before its
    // memory is given back.
    lastCommitted->~atomic();
    munmap(shared, sizeof(std::atomic<int>));
}

TEST_F(StoreTest, NaNWriteIsABugAndNeverReachesTheFile) {
    std::unique_ptr<Store> store = OpenOk(PathOf("save.db"));
    ASSERT_TRUE(store);
    store->SetFloat("Speed", 1.0f);
#if defined(GAME_CHECKED_BUILD)
    // The death happens in a child process, so this store still holds 1.0. In an unchecked build
    // the write is dropped instead, and the checks after this hold for both.
    EXPECT_DEATH(store->SetFloat("Speed", NAN), "NaN");
#else
    store->SetFloat("Speed", NAN);
#endif
    EXPECT_EQ(store->GetFloat("Speed"), 1.0f);
    EXPECT_TRUE(store->Commit().Ok());
}

// Needs no folder, as it only works out a path. It does change the process's environment, which
// other code shares, so both variables are put back at the end.
TEST(StoreDefaultPath, FollowsTheUserDataFolder) {
    struct Case {
        const char *dataHome;
        const char *home;
        const char *expected;
    };
    // A trailing slash must not be doubled. An unset, empty or relative data folder falls back to
    // .local/share under the home folder.
    const Case cases[] = {
        {"/data", "/home/ann", "/data/arena-game/save.db"},
        {"/data/", "/home/ann", "/data/arena-game/save.db"},
        {nullptr, "/home/ann", "/home/ann/.local/share/arena-game/save.db"},
        {"", "/home/ann", "/home/ann/.local/share/arena-game/save.db"},
        {"relative/data", "/home/ann", "/home/ann/.local/share/arena-game/save.db"},
    };
    // The value is copied because setenv may change or move the text that getenv points to. An
    // empty optional means the variable was not set, which differs from being set to an empty
    // text.
    const auto saved = [](const char *name) -> std::optional<std::string> {
        const char *value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> savedDataHome = saved("XDG_DATA_HOME");
    const std::optional<std::string> savedHome = saved("HOME");
    const auto put = [](const char *name, const char *value) {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dataHome != nullptr ? c.dataHome : "(unset)");
        put("XDG_DATA_HOME", c.dataHome);
        put("HOME", c.home);
        EXPECT_EQ(Store::DefaultPath(), c.expected);
    }
    // The checks in the loop don't return when they fail, so this is reached and later tests see
    // the environment they started with.
    put("XDG_DATA_HOME", savedDataHome ? savedDataHome->c_str() : nullptr);
    put("HOME", savedHome ? savedHome->c_str() : nullptr);
}

} // namespace
} // namespace platform
