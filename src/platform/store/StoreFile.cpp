#include "platform/store/StoreFile.h"

#include "platform/core/Log.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCreateTable = "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL "
                                          "CHECK(kind IN ('int','float')), value NUMERIC NOT NULL)";
constexpr std::string_view kSetSchemaVersion = "PRAGMA user_version=1";
static_assert(StoreFile::kSchemaVersion == 1, "kSetSchemaVersion writes the schema version as a literal");

// SQLite keeps these next to the database; they belong to it, so they move with it or a fresh file would inherit
// a damaged file's log.
constexpr const char *kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

struct ColumnShape {
    std::string_view name;
    std::string_view type;
    bool primaryKey;
};
constexpr ColumnShape kColumns[] = {{"key", "TEXT", true}, {"kind", "TEXT", false}, {"value", "NUMERIC", false}};

// Columns of "SELECT key, kind, value FROM kv".
constexpr int kKeyColumn = 0;
constexpr int kKindColumn = 1;
constexpr int kValueColumn = 2;

enum class FileState { Fresh, Valid, Newer, Damaged };

struct Inspection {
    FileState state = FileState::Fresh;
    std::string detail;
    std::vector<StoreRow> rows;
};

Inspection Damaged(std::string detail) {
    return {FileState::Damaged, std::move(detail), {}};
}

// A failure caused by what the file holds makes it damaged; one caused by reaching it (locked, I/O) is an error.
Result<Inspection> DamagedOrFault(const SqliteDatabase &db, const Error &fault) {
    if (db.LastFailureWasDamage())
        return Damaged(fault.message);
    return fault;
}

Result<std::int64_t> QueryInt(const SqliteDatabase &db, std::string_view sql) {
    Result<SqliteStatement> statement = db.Prepare(sql);
    if (!statement)
        return statement.Fault();
    Result<bool> row = statement->Step();
    if (!row)
        return row.Fault();
    if (!row.Value())
        return Error{std::string(sql) + ": returned no row"};
    return statement->ColumnInt(0);
}

Result<std::string> QueryText(const SqliteDatabase &db, std::string_view sql) {
    Result<SqliteStatement> statement = db.Prepare(sql);
    if (!statement)
        return statement.Fault();
    Result<bool> row = statement->Step();
    if (!row)
        return row.Fault();
    if (!row.Value())
        return Error{std::string(sql) + ": returned no row"};
    return std::string(statement->ColumnText(0));
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Empty when kv has exactly our columns, otherwise what is wrong with it.
Result<std::string> ColumnProblem(const SqliteDatabase &db) {
    Result<SqliteStatement> info = db.Prepare("PRAGMA table_info(kv)");
    if (!info)
        return info.Fault();
    std::string found;
    bool matches = true;
    std::size_t count = 0;
    while (true) {
        Result<bool> row = info->Step();
        if (!row)
            return row.Fault();
        if (!row.Value())
            break;
        // table_info rows: cid, name, type, notnull, dflt_value, pk.
        const std::string name(info->ColumnText(1));
        const std::string type(info->ColumnText(2));
        const bool notNull = info->ColumnInt(3) != 0;
        const bool primaryKey = info->ColumnInt(5) != 0;
        found += (found.empty() ? "" : ", ") + name + " " + type + (notNull ? " NOT NULL" : "") +
                 (primaryKey ? " PRIMARY KEY" : "");
        matches = matches && count < std::size(kColumns) && EqualIgnoringCase(name, kColumns[count].name) &&
                  EqualIgnoringCase(type, kColumns[count].type) && notNull && primaryKey == kColumns[count].primaryKey;
        ++count;
    }
    if (count == 0)
        return std::string("table kv is missing");
    if (!matches || count != std::size(kColumns))
        return "table kv has columns (" + found +
               "), expected (key TEXT NOT NULL PRIMARY KEY, kind TEXT NOT NULL, value NUMERIC NOT NULL)";
    return std::string();
}

std::optional<StoreValue> ParseValue(std::string_view kind, const SqliteStatement &row) {
    const SqliteColumnType type = row.ColumnType(kValueColumn);
    if (kind == "int" && type == SqliteColumnType::Integer) {
        const std::int64_t value = row.ColumnInt(kValueColumn);
        if (value >= INT_MIN && value <= INT_MAX)
            return StoreValue::OfInt(static_cast<int>(value));
    }
    // NUMERIC stores a float with an integral value as an integer, so both storage classes are valid floats.
    if (kind == "float" && (type == SqliteColumnType::Integer || type == SqliteColumnType::Float)) {
        const double value = row.ColumnFloat(kValueColumn);
        if (std::isinf(value) || std::fabs(value) <= FLT_MAX)
            return StoreValue::OfFloat(static_cast<float>(value));
    }
    return std::nullopt;
}

std::string ValueDescription(const SqliteStatement &row) {
    switch (row.ColumnType(kValueColumn)) {
    case SqliteColumnType::Blob:
        return "(binary data)";
    case SqliteColumnType::Null:
        return "(null)";
    default: {
        // Appended rather than joined with +: GCC 12 at -O2 reports a false -Wrestrict on the + chain.
        std::string quoted = "'";
        quoted += row.ColumnText(kValueColumn);
        quoted += "'";
        return quoted;
    }
    }
}

// Empty when every row is a valid int or float, otherwise the first row that is not.
Result<std::string> ReadRows(const SqliteDatabase &db, std::vector<StoreRow> &rows) {
    Result<SqliteStatement> select = db.Prepare("SELECT key, kind, value FROM kv");
    if (!select)
        return select.Fault();
    while (true) {
        Result<bool> row = select->Step();
        if (!row)
            return row.Fault();
        if (!row.Value())
            return std::string();
        if (select->ColumnType(kKeyColumn) != SqliteColumnType::Text)
            return "a key is not text: " + std::string(select->ColumnText(kKeyColumn));
        std::string key(select->ColumnText(kKeyColumn));
        const std::string kind(select->ColumnText(kKindColumn));
        const std::optional<StoreValue> value = ParseValue(kind, *select);
        if (!value)
            return "row " + key + " has kind '" + kind + "' but value " + ValueDescription(*select);
        rows.push_back({std::move(key), *value});
    }
}

Result<Inspection> Inspect(const SqliteDatabase &db) {
    Result<std::int64_t> version = QueryInt(db, "PRAGMA user_version");
    if (!version)
        return DamagedOrFault(db, version.Fault());
    if (*version > StoreFile::kSchemaVersion)
        return Inspection{FileState::Newer, std::to_string(*version), {}};
    if (*version < 0)
        return Damaged("schema version " + std::to_string(*version) + " was never written by this game");
    Result<std::int64_t> objects = QueryInt(db, "SELECT count(*) FROM sqlite_master");
    if (!objects)
        return DamagedOrFault(db, objects.Fault());
    if (*version == 0) {
        if (*objects == 0)
            return Inspection{FileState::Fresh, {}, {}};
        return Damaged("it holds tables but no save schema version, so it is not this game's save file");
    }
    Result<std::string> integrity = QueryText(db, "PRAGMA integrity_check");
    if (!integrity)
        return DamagedOrFault(db, integrity.Fault());
    if (*integrity != "ok")
        return Damaged("integrity check: " + *integrity);
    Result<std::string> columns = ColumnProblem(db);
    if (!columns)
        return DamagedOrFault(db, columns.Fault());
    if (!columns->empty())
        return Damaged(*columns);
    Inspection valid{FileState::Valid, {}, {}};
    Result<std::string> rows = ReadRows(db, valid.rows);
    if (!rows)
        return DamagedOrFault(db, rows.Fault());
    if (!rows->empty())
        return Damaged(*rows);
    return valid;
}

std::string NewerMessage(const std::string &path, const std::string &version) {
    return "save file " + path + " was written by a newer version of the game (save schema " + version +
           ", this version reads " + std::to_string(StoreFile::kSchemaVersion) +
           "); it was left untouched. Update the game or pass another store path.";
}

bool PathTaken(const std::string &path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Every way of failing to write the save ends the same way for the player, so the message says what to do.
Error Unwritable(const std::string &path, const std::string &detail) {
    return Error{"cannot write save file " + path + " (" + detail +
                 "), so progress could not be saved; make the file and its folder writable or pass another store "
                 "path"};
}

std::string ReadOnlyMessage(const std::string &path) {
    return "save file " + path +
           " is read-only, so progress could not be saved; make it writable or pass another store path";
}

void WarnSetAside(const std::string &path, const std::string &damage, const std::string &aside) {
    Log::Warning("store", "save file " + path + " was damaged (" + damage + "); moved it to " + aside +
                              " and started a fresh save at " + path);
}

// What a path holds when that is something other than a regular file or nothing; null when it is a usable path.
const char *NotASaveFile(fs::file_type type) {
    switch (type) {
    case fs::file_type::regular:
    case fs::file_type::not_found:
    case fs::file_type::none:
        return nullptr;
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::fifo:
        return "a FIFO (named pipe)";
    case fs::file_type::character:
        return "a character device";
    case fs::file_type::block:
        return "a block device";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "something other than a file";
    }
}

Result<void> PreparePath(const std::string &path) {
    if (path.empty())
        return Error{"the save file path is empty"};
    // Only a regular file (or nothing yet) is a save: SQLite would wait forever on a FIFO, and leave its journal
    // beside a device. A symbolic link counts as what it points to.
    std::error_code ec;
    if (const char *kind = NotASaveFile(fs::status(path, ec).type()))
        return Error{"cannot use " + path + " as the save file: it is " + kind};
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec)
            return Error{"cannot create the folder " + parent.string() + " for save file " + path + ": " +
                         ec.message()};
    }
    return Success();
}

// Keeps the damaged file (for a bug report or a rescue) under the first free name, never overwriting one.
Result<std::string> SetAside(const std::string &path) {
    constexpr int kMaxAsideNames = 100000;
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const std::string aside = path + ".damaged-" + std::to_string(n);
        bool taken = PathTaken(aside);
        for (const char *suffix : kCompanionSuffixes)
            taken = taken || PathTaken(aside + suffix);
        if (taken)
            continue;
        std::error_code ec;
        fs::rename(path, aside, ec);
        if (ec)
            return Error{"save file " + path + " is damaged and could not be moved aside to " + aside + ": " +
                         ec.message()};
        for (const char *suffix : kCompanionSuffixes) {
            if (!PathTaken(path + suffix))
                continue;
            fs::rename(path + suffix, aside + suffix, ec);
            if (ec)
                return Error{"save file " + path + " is damaged and its " + suffix + " file could not be moved to " +
                             aside + suffix + ": " + ec.message()};
        }
        return aside;
    }
    return Error{"save file " + path + " is damaged and every name for setting it aside is taken"};
}

Result<SqliteDatabase> ConnectForWriting(const std::string &path) {
    Result<SqliteDatabase> db = SqliteDatabase::Open(path, SqliteOpenMode::ReadWriteCreate);
    if (!db)
        return Unwritable(path, db.Fault().message);
    if (db->ReadOnly())
        return Error{ReadOnlyMessage(path)};
    // Set before the first read: SQLite then keeps the write-ahead log's index in our memory rather than in a
    // shared-memory file (the web build has none), and a second copy of the game cannot write the same save.
    if (Result<void> locked = db->Execute("PRAGMA locking_mode=EXCLUSIVE"); !locked)
        return Unwritable(path, "locking it: " + locked.Fault().message);
    return db;
}

// Looks at a file through a read-only connection, so a file we then refuse or set aside keeps every byte: a writable
// connection would fold a leftover write-ahead log into it on close.
Result<Inspection> InspectWithoutWriting(const std::string &path) {
    const std::string sharedMemory = path + "-shm";
    const bool hadSharedMemory = PathTaken(sharedMemory);
    Result<Inspection> seen = [&]() -> Result<Inspection> {
        Result<SqliteDatabase> db = SqliteDatabase::Open(path, SqliteOpenMode::ReadOnly);
        if (!db)
            return db.Fault();
        return Inspect(db.Value());
    }();
    // A read-only reader of a WAL file leaves a shared-memory index behind; it was ours, so tidy it away.
    if (!hadSharedMemory) {
        std::error_code ec;
        fs::remove(sharedMemory, ec);
    }
    return seen;
}

struct StatKey {
    std::uint64_t device;
    std::uint64_t inode;
};

std::optional<StatKey> FileIdentity(const std::string &path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return StatKey{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace

StoreFile::StoreFile(std::string path, SqliteDatabase db, Statements statements, std::vector<StoreRow> rows,
                     std::uint64_t device, std::uint64_t inode)
    : _path(std::move(path)), _db(std::move(db)), _statements(std::move(statements)), _loadedRows(std::move(rows)),
      _device(device), _inode(inode) {}

Result<StoreFile> StoreFile::Open(const std::string &path) {
    if (Result<void> ready = PreparePath(path); !ready)
        return ready.Fault();
    std::error_code ec;
    if (fs::exists(path, ec)) {
        // Checked first so a read-only file is refused, never set aside.
        if (::access(path.c_str(), W_OK) != 0)
            return Error{ReadOnlyMessage(path)};
        Result<Inspection> seen = InspectWithoutWriting(path);
        // When the file cannot be read without writing (a journal only a writer may roll back), the writable open
        // below decides instead.
        if (seen && seen->state == FileState::Newer)
            return Error{NewerMessage(path, seen->detail)};
        if (seen && seen->state == FileState::Damaged) {
            Result<std::string> aside = SetAside(path);
            if (!aside)
                return aside.Fault();
            WarnSetAside(path, seen->detail, aside.Value());
        }
    }
    std::string damage;
    Result<StoreFile> file = OpenForWriting(path, damage);
    if (file || damage.empty())
        return file;
    Result<std::string> aside = SetAside(path);
    if (!aside)
        return aside.Fault();
    WarnSetAside(path, damage, aside.Value());
    damage.clear();
    return OpenForWriting(path, damage);
}

Result<StoreFile> StoreFile::OpenForWriting(const std::string &path, std::string &damage) {
    Result<SqliteDatabase> db = ConnectForWriting(path);
    if (!db)
        return db.Fault();
    Result<Inspection> seen = Inspect(db.Value());
    if (!seen && db->LastFailureWasBusy())
        return Error{"save file " + path +
                     " is in use by another running copy of the game; close that one or pass another store path"};
    if (!seen)
        return Unwritable(path, seen.Fault().message);
    switch (seen->state) {
    case FileState::Newer:
        return Error{NewerMessage(path, seen->detail)};
    case FileState::Damaged:
        damage = seen->detail;
        return Error{"save file " + path + " is damaged: " + damage};
    case FileState::Fresh:
        return MakeWritable(path, std::move(db.Value()), true, {});
    case FileState::Valid:
        return MakeWritable(path, std::move(db.Value()), false, std::move(seen->rows));
    }
    return Error{"save file " + path + ": unknown state"};
}

Result<StoreFile> StoreFile::MakeWritable(const std::string &path, SqliteDatabase db, bool fresh,
                                          std::vector<StoreRow> rows) {
    const auto refuse = [&](const Error &fault) {
        if (db.InTransaction() && !db.Execute("ROLLBACK"))
            Log::Warning("store", "rolling back the open of " + path + " failed too");
        return Unwritable(path, fault.message);
    };
    // Durability: a write-ahead log with synchronous=NORMAL. A commit has appended its frames with write() before it
    // returns, so a killed process loses nothing committed, and recovery drops a half-appended transaction by its
    // checksums, so the file is never corrupted. NORMAL skips the fsync per commit, which on phone flash would be a
    // visible hitch for a per-frame commit; after a power cut the file is still whole, only the last frames may be
    // lost. If the file system refuses WAL, the rollback journal needs FULL for the same no-corruption guarantee.
    Result<std::string> journal = QueryText(db, "PRAGMA journal_mode=WAL");
    if (!journal)
        return refuse(journal.Fault());
    if (Result<void> synced = db.Execute(*journal == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
        !synced)
        return refuse(synced.Fault());
    if (Result<void> begun = db.Execute("BEGIN IMMEDIATE"); !begun)
        return refuse(begun.Fault());
    if (fresh) {
        if (Result<void> created = db.Execute(kCreateTable); !created)
            return refuse(created.Fault());
    }
    // Written even when the file already holds it: this proves now, not at the first frame's commit, that the file
    // and its folder can be written.
    if (Result<void> versioned = db.Execute(kSetSchemaVersion); !versioned)
        return refuse(versioned.Fault());
    if (Result<void> committed = db.Execute("COMMIT"); !committed)
        return refuse(committed.Fault());

    Result<SqliteStatement> begin = db.Prepare("BEGIN IMMEDIATE");
    Result<SqliteStatement> upsert =
        db.Prepare("INSERT INTO kv(key, kind, value) VALUES(?1, ?2, ?3) "
                   "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    Result<SqliteStatement> commit = db.Prepare("COMMIT");
    Result<SqliteStatement> rollback = db.Prepare("ROLLBACK");
    for (const Result<SqliteStatement> *prepared : {&begin, &upsert, &commit, &rollback})
        if (!*prepared)
            return refuse(prepared->Fault());
    // Remembered so a commit can tell when the file was deleted or replaced under us.
    const std::optional<StatKey> identity = FileIdentity(path);
    if (!identity)
        return refuse(Error{"it vanished while it was being opened"});
    Statements statements{std::move(begin.Value()), std::move(upsert.Value()), std::move(commit.Value()),
                          std::move(rollback.Value())};
    return StoreFile(path, std::move(db), std::move(statements), std::move(rows), identity->device, identity->inode);
}

Result<void> StoreFile::Check(const std::string &path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return Error{"no save file at " + path};
    Result<Inspection> seen = InspectWithoutWriting(path);
    if (!seen)
        return Error{"cannot read save file " + path + ": " + seen.Fault().message};
    switch (seen->state) {
    case FileState::Valid:
        return Success();
    case FileState::Fresh:
        return Error{"save file " + path + " holds no save data: its table was never created"};
    case FileState::Newer:
        return Error{NewerMessage(path, seen->detail)};
    case FileState::Damaged:
        return Error{"save file " + path + " is damaged: " + seen->detail};
    }
    return Error{"save file " + path + ": unknown state"};
}

Result<void> StoreFile::BeginWrite() {
    return _statements.begin.Run();
}

Result<void> StoreFile::Write(std::string_view key, const StoreValue &value) {
    SqliteStatement &upsert = _statements.upsert;
    const bool isInt = value.kind == StoreKind::Int;
    Result<void> bound = upsert.BindText(1, key);
    if (bound)
        bound = upsert.BindText(2, isInt ? "int" : "float");
    if (bound)
        bound = isInt ? upsert.BindInt(3, value.intValue) : upsert.BindFloat(3, value.floatValue);
    if (!bound) {
        upsert.Reset();
        return bound;
    }
    return upsert.Run();
}

Result<void> StoreFile::FinishWrite() {
    return _statements.commit.Run();
}

void StoreFile::AbandonWrite() {
    if (!_db.InTransaction())
        return;
    if (Result<void> rolledBack = _statements.rollback.Run(); !rolledBack)
        Log::Warning("store", "rolling back a failed commit to " + _path + " failed: " + rolledBack.Fault().message);
}

bool StoreFile::StillAtPath() const {
    const std::optional<StatKey> identity = FileIdentity(_path);
    return identity && identity->device == _device && identity->inode == _inode;
}

} // namespace platform
