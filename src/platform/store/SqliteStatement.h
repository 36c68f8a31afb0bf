#pragma once
// A prepared SQLite statement with bound parameters: the only way the store talks SQL, so keys from outside
// can never change a query's meaning. Move-only; finalizes on destruction.

#include "platform/core/Result.h"

#include <cstdint>
#include <memory>
#include <string_view>

struct sqlite3_stmt;

namespace platform {

enum class SqliteColumnType { Integer, Float, Text, Blob, Null };

class SqliteStatement {
public:
    // Takes ownership of a statement from sqlite3_prepare_v2.
    explicit SqliteStatement(sqlite3_stmt *statement) : _statement(statement) {}

    // Parameters are numbered from 1, as in SQLite.
    [[nodiscard]] Result<void> BindText(int index, std::string_view text);
    [[nodiscard]] Result<void> BindInt(int index, std::int64_t value);
    [[nodiscard]] Result<void> BindFloat(int index, double value);

    // True while a row is available, false once the statement has finished.
    [[nodiscard]] Result<bool> Step();
    // Runs a statement that returns no rows we care about, then makes it ready to run again.
    [[nodiscard]] Result<void> Run();
    // Clears bindings and rewinds, so the statement can run again with new parameters.
    void Reset();

    SqliteColumnType ColumnType(int column) const;
    std::int64_t ColumnInt(int column) const;
    double ColumnFloat(int column) const;
    // Valid until the next Step or Reset.
    std::string_view ColumnText(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt *statement) const;
    };

    Error Failure(std::string_view what) const;

    std::unique_ptr<sqlite3_stmt, Finalizer> _statement;
};

} // namespace platform
