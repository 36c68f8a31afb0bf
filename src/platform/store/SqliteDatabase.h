#pragma once
// One open SQLite database file. Move-only; closes on destruction. sqlite3.h stays out of this header so code
// including the store never sees SQLite.

#include "platform/core/Result.h"
#include "platform/store/SqliteStatement.h"

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace platform {

enum class SqliteOpenMode { ReadOnly, ReadWriteCreate };

class SqliteDatabase {
public:
    [[nodiscard]] static Result<SqliteDatabase> Open(const std::string &path, SqliteOpenMode mode);

    [[nodiscard]] Result<SqliteStatement> Prepare(std::string_view sql) const;
    // Prepares and runs one fixed statement; anything carrying outside input must bind it through Prepare.
    [[nodiscard]] Result<void> Execute(std::string_view sql) const;

    // SQLite quietly falls back to read-only when the file cannot be opened for writing.
    bool ReadOnly() const;
    bool InTransaction() const;
    // The last failure came from the file's contents (not a database, corrupt), not from access to it.
    bool LastFailureWasDamage() const;
    // The last failure was another connection holding the file locked.
    bool LastFailureWasBusy() const;

private:
    struct Closer {
        void operator()(sqlite3 *db) const;
    };

    explicit SqliteDatabase(sqlite3 *db) : _db(db) {}

    std::unique_ptr<sqlite3, Closer> _db;
};

} // namespace platform
