#pragma once
// The save file on disk: opening it safely (set aside when damaged, refused when newer or unwritable) and writing
// one frame's changes as one transaction. Store keeps the in-memory mirror; this class only talks to the file.

#include "platform/core/Result.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/SqliteStatement.h"
#include "platform/store/StoreValue.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StoreFile {
public:
    // Save files outlive versions: this number and the kv table's shape never change.
    static constexpr int kSchemaVersion = 1;

    [[nodiscard]] static Result<StoreFile> Open(const std::string &path);
    // Reads the file as Open would and reports the first problem; reads only, so the file keeps every byte.
    [[nodiscard]] static Result<void> Check(const std::string &path);

    // The rows found at open; the caller takes them once.
    std::vector<StoreRow> TakeLoadedRows() { return std::move(_loadedRows); }

    [[nodiscard]] Result<void> BeginWrite();
    [[nodiscard]] Result<void> Write(std::string_view key, const StoreValue &value);
    [[nodiscard]] Result<void> FinishWrite();
    // Rolls back a write that failed part-way, so the file keeps the last frame that committed in full.
    void AbandonWrite();

    // False once the file at our path was deleted or replaced: writing on would go to a file nobody will read.
    bool StillAtPath() const;

private:
    struct Statements {
        SqliteStatement begin;
        SqliteStatement upsert;
        SqliteStatement commit;
        SqliteStatement rollback;
    };

    StoreFile(std::string path, SqliteDatabase db, Statements statements, std::vector<StoreRow> rows,
              std::uint64_t device, std::uint64_t inode);

    // Sets damage (and fails) when the file reads as damaged, so the caller can set it aside once it is closed.
    static Result<StoreFile> OpenForWriting(const std::string &path, std::string &damage);
    static Result<StoreFile> MakeWritable(const std::string &path, SqliteDatabase db, bool fresh,
                                          std::vector<StoreRow> rows);

    std::string _path;
    SqliteDatabase _db;
    Statements _statements;
    std::vector<StoreRow> _loadedRows;
    std::uint64_t _device = 0;
    std::uint64_t _inode = 0;
};

} // namespace platform
