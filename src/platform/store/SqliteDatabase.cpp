/*
 * Owns one SQLite connection and turns its error codes into Result values. Open yields the handle,
 * Prepare compiles SQL against it, and Execute prepares and runs in one go. The LastFailure checks
 * classify the connection's latest error, so ask them before another call replaces it.
 */
#include "platform/store/SqliteDatabase.h"

#include <sqlite3.h>

namespace platform {

void SqliteDatabase::Closer::operator()(sqlite3 *db) const {
    // The v2 close waits for statements not yet finalized, so a SqliteStatement may outlive its
    // database.
    sqlite3_close_v2(db);
}

Result<SqliteDatabase> SqliteDatabase::Open(const std::string &path, SqliteOpenMode mode) {
    const int flags =
        mode == SqliteOpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3 *raw = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // SQLite hands back a handle even on failure; owning it at once means it is closed on every path.
    SqliteDatabase db(raw);
    if (code != SQLITE_OK)
        return Error{raw != nullptr ? std::string(sqlite3_errmsg(raw)) : std::string(sqlite3_errstr(code))};
    sqlite3_extended_result_codes(raw, 1);
    return db;
}

Result<SqliteStatement> SqliteDatabase::Prepare(std::string_view sql) const {
    sqlite3_stmt *raw = nullptr;
    // Only the first statement in sql is compiled; the null tail argument drops whatever follows
    // it.
    const int code = sqlite3_prepare_v2(_db.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    SqliteStatement statement(raw);
    if (code != SQLITE_OK)
        return Error{std::string(sql) + ": " + sqlite3_errmsg(_db.get())};
    return statement;
}

Result<void> SqliteDatabase::Execute(std::string_view sql) const {
    Result<SqliteStatement> statement = Prepare(sql);
    if (!statement)
        return statement.Fault();
    return statement->Run();
}

bool SqliteDatabase::ReadOnly() const {
    return sqlite3_db_readonly(_db.get(), "main") == 1;
}

bool SqliteDatabase::InTransaction() const {
    // SQLite may roll back by itself after some errors, so StoreFile::AbandonWrite asks this
    // before issuing ROLLBACK.
    return sqlite3_get_autocommit(_db.get()) == 0;
}

bool SqliteDatabase::LastFailureWasDamage() const {
    // The low byte is the primary code: 267 (SQLITE_CORRUPT_VTAB) & 0xff gives 11, SQLITE_CORRUPT.
    const int primary = sqlite3_extended_errcode(_db.get()) & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool SqliteDatabase::LastFailureWasBusy() const {
    const int primary = sqlite3_extended_errcode(_db.get()) & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

} // namespace platform
