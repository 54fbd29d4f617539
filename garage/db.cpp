/*
 * Wraps SQLite's connection, transaction and statement handles so that destructors release them
 * and error codes become a thrown SqliteFailure. A Transaction or Statement keeps a reference to
 * its Connection, which must outlive it. Values enter a statement through the bind calls, step
 * moves to a row, the column readers take it from there, and reset readies the statement for
 * another round. Once the file is open, failures are thrown through Connection::fail, which reads
 * the connection's latest error and so must run before another SQLite call replaces it.
 */
#include "db.h"

#include <cerrno>

#include <sqlite3.h>

namespace garage::db {

Connection::Connection(const std::filesystem::path& file, int flags)
{
    const int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite normally hands out a handle even when opening fails, since the message lives in
        // it; it is null only when memory ran out. The message is copied before the close frees
        // it, and the close happens here because a throwing constructor gets no destructor call.
        SqliteFailure f{rc, db_ ? sqlite3_system_errno(db_) : errno, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)};
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw f;
    }
    sqlite3_extended_result_codes(db_, 1);
}

Connection::~Connection()
{
    sqlite3_close_v2(db_);
}

void Connection::fail(int code) const
{
    throw SqliteFailure{code, sqlite3_system_errno(db_), sqlite3_errmsg(db_)};
}

void Connection::exec(std::string_view sql)
{
    // A string_view need not end in a zero byte, which sqlite3_exec requires.
    const std::string s(sql);
    const int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(sqlite3_extended_errcode(db_));
}

std::int64_t Connection::integer(std::string_view sql)
{
    Statement st(*this, sql);
    // Only the first row is read; no row, or a NULL in it, gives 0.
    return st.step() ? st.integer(0) : 0;
}

bool Connection::readOnly() const
{
    return sqlite3_db_readonly(db_, "main") == 1;
}

void Connection::busyTimeout(std::chrono::milliseconds wait)
{
    sqlite3_busy_timeout(db_, static_cast<int>(wait.count()));
}

void Connection::onEveryStep(const std::function<void()>& hook)
{
    // SQLite keeps the address of hook, not a copy. Returning 0 lets the statement go on; any
    // other value would interrupt it.
    sqlite3_progress_handler(
        db_, 1,
        [](void* h) {
            (*static_cast<const std::function<void()>*>(h))();
            return 0;
        },
        const_cast<std::function<void()>*>(&hook));
}

std::int64_t Connection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(db_);
}

void Connection::copyTo(Connection& target, const Connection& says)
{
    sqlite3_backup* b = sqlite3_backup_init(target.db_, "main", db_, "main");
    if (!b)
        target.fail(sqlite3_extended_errcode(target.db_));
    // -1 copies all remaining pages in one step, so anything but SQLITE_DONE is a failure. The
    // backup is finished before the throw, or it would leak.
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        says.fail(rc);
}

Transaction::Transaction(Connection& c, Lock lock) : c_(c)
{
    c_.exec(lock == Lock::immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction()
{
    // A failed statement may have ended the transaction already.
    if (open_ && !sqlite3_get_autocommit(c_.handle()))
        sqlite3_exec(c_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    c_.exec("COMMIT");
    // Reached only when COMMIT succeeded; after a throw open_ stays true and the destructor rolls
    // back whatever is still active.
    open_ = false;
}

Statement::Statement(Connection& c, std::string_view sql) : c_(c)
{
    const int rc = sqlite3_prepare_v2(c.handle(), sql.data(), static_cast<int>(sql.size()), &st_, nullptr);
    if (rc != SQLITE_OK)
        c.fail(sqlite3_extended_errcode(c.handle()));
}

Statement::~Statement()
{
    sqlite3_finalize(st_);
}

Statement& Statement::bind(int index, std::int64_t v)
{
    if (sqlite3_bind_int64(st_, index, v) != SQLITE_OK)
        c_.fail(sqlite3_extended_errcode(c_.handle()));
    return *this;
}

Statement& Statement::bind(int index, std::string_view v)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so v may go away before step. Parameter
    // indexes start at 1, column indexes at 0.
    if (sqlite3_bind_text64(st_, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        c_.fail(sqlite3_extended_errcode(c_.handle()));
    return *this;
}

Statement& Statement::bindNull(int index)
{
    if (sqlite3_bind_null(st_, index) != SQLITE_OK)
        c_.fail(sqlite3_extended_errcode(c_.handle()));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const int code = sqlite3_extended_errcode(c_.handle());
    sqlite3_reset(st_);
    c_.fail(code);
}

void Statement::run()
{
    while (step()) {
    }
    reset();
}

void Statement::reset()
{
    sqlite3_reset(st_);
    // sqlite3_reset alone keeps the old bindings; clearing them makes each parameter NULL until
    // bound again.
    sqlite3_clear_bindings(st_);
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(st_, column);
}

std::optional<std::int32_t> Statement::optionalInt(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return static_cast<std::int32_t>(sqlite3_column_int64(st_, column));
}

std::string Statement::text(int column) const
{
    // The text is fetched before its byte count, as fetching may convert the value and change its
    // length. The count keeps zero bytes inside the text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, column))) : std::string();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(st_, column) == SQLITE_NULL;
}

int Statement::type(int column) const
{
    return sqlite3_column_type(st_, column);
}

} // namespace garage::db
