/*
 * Drives one prepared statement through its cycle: bind parameters, step through rows, read
 * columns, reset. Binding is refused once stepping has begun, until Reset rewinds the statement.
 * Column reads apply to the row the latest Step produced, and failures carry the connection's own
 * message.
 */
#include "platform/store/SqliteStatement.h"

#include <sqlite3.h>
#include <string>

namespace platform {

void SqliteStatement::Finalizer::operator()(sqlite3_stmt *statement) const {
    sqlite3_finalize(statement);
}

Error SqliteStatement::Failure(std::string_view what) const {
    // The message belongs to the connection, so this must run before any other call on it.
    sqlite3 *db = sqlite3_db_handle(_statement.get());
    return Error{std::string(what) + ": " + sqlite3_errmsg(db)};
}

Result<void> SqliteStatement::BindText(int index, std::string_view text) {
    // SQLITE_TRANSIENT: SQLite copies the text, so the caller's view need not outlive the step.
    if (sqlite3_bind_text(_statement.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        return Failure("binding a text parameter");
    return Success();
}

Result<void> SqliteStatement::BindInt(int index, std::int64_t value) {
    if (sqlite3_bind_int64(_statement.get(), index, value) != SQLITE_OK)
        return Failure("binding an integer parameter");
    return Success();
}

Result<void> SqliteStatement::BindFloat(int index, double value) {
    if (sqlite3_bind_double(_statement.get(), index, value) != SQLITE_OK)
        return Failure("binding a real parameter");
    return Success();
}

Result<bool> SqliteStatement::Step() {
    const int code = sqlite3_step(_statement.get());
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // The SQL text keeps its placeholders, such as ?1, so bound values do not show up in the
    // error.
    return Failure(sqlite3_sql(_statement.get()));
}

Result<void> SqliteStatement::Run() {
    Result<bool> stepped = Step();
    while (stepped.Ok() && stepped.Value())
        stepped = Step();
    // Done after a failure too, so the statement can be reused; Step has already copied the error
    // text into stepped.
    Reset();
    if (!stepped)
        return stepped.Fault();
    return Success();
}

void SqliteStatement::Reset() {
    sqlite3_reset(_statement.get());
    // sqlite3_reset alone keeps the old bindings. Once cleared, a parameter left unbound is NULL
    // instead of the previous run's value.
    sqlite3_clear_bindings(_statement.get());
}

// Ask before ColumnText: reading a number as text may convert it, after which SQLite no longer
// defines the type.
SqliteColumnType SqliteStatement::ColumnType(int column) const {
    switch (sqlite3_column_type(_statement.get(), column)) {
    case SQLITE_INTEGER:
        return SqliteColumnType::Integer;
    case SQLITE_FLOAT:
        return SqliteColumnType::Float;
    case SQLITE_TEXT:
        return SqliteColumnType::Text;
    case SQLITE_BLOB:
        return SqliteColumnType::Blob;
    default:
        return SqliteColumnType::Null;
    }
}

std::int64_t SqliteStatement::ColumnInt(int column) const {
    return sqlite3_column_int64(_statement.get(), column);
}

double SqliteStatement::ColumnFloat(int column) const {
    // An integer is converted, so a stored 3 reads as 3.0; ParseValue relies on this for floats
    // kept as integers.
    return sqlite3_column_double(_statement.get(), column);
}

std::string_view SqliteStatement::ColumnText(int column) const {
    const unsigned char *text = sqlite3_column_text(_statement.get(), column);
    if (text == nullptr)
        return {};
    // The byte count is taken after the text call, so it measures the converted UTF-8: integer 42
    // gives "42" and 2.
    return {reinterpret_cast<const char *>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(_statement.get(), column))};
}

} // namespace platform
