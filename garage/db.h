#pragma once

// A thin owner of SQLite's C handles; internal to the garage library.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace garage::db {

// An SQLite result code other than OK, ROW or DONE, with the connection's
// message and the system's errno at the time.
struct SqliteFailure {
    int code;          // extended result code
    int systemErrno;   // 0 when none
    std::string message;
};

class Statement;

class Connection {
public:
    // flags as for sqlite3_open_v2. Throws SqliteFailure.
    Connection(const std::filesystem::path& file, int flags);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const noexcept { return db_; }
    // Runs statements without results. Throws SqliteFailure.
    void exec(std::string_view sql);
    // The single integer of a query such as a PRAGMA.
    std::int64_t integer(std::string_view sql);
    [[noreturn]] void fail(int code) const;
    bool readOnly() const;
    // How long a statement waits for another connection's lock.
    void busyTimeout(std::chrono::milliseconds wait);
    // Calls hook every step of the engine; it must outlive the connection.
    void onEveryStep(const std::function<void()>& hook);
    // The rowid of the last row this connection inserted.
    std::int64_t lastInsertId() const;
    // Copies the whole of this database into target's, over what it held.
    // Throws SqliteFailure, with the message of `says` when a step fails.
    void copyTo(Connection& target, const Connection& says);

private:
    sqlite3* db_ = nullptr;
};

// A transaction, rolled back when left without commit (an exception).
class Transaction {
public:
    enum class Lock {
        deferred,  // BEGIN: a read, or a write that locks on its first change
        immediate, // BEGIN IMMEDIATE: the write lock taken at once
    };
    // Throws SqliteFailure.
    explicit Transaction(Connection& c, Lock lock = Lock::deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Throws SqliteFailure; then the transaction is rolled back.
    void commit();

private:
    Connection& c_;
    bool open_ = true;
};

class Statement {
public:
    Statement(Connection& c, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t v);
    Statement& bind(int index, std::string_view v);
    Statement& bindNull(int index);
    Statement& bind(int index, const std::optional<std::int32_t>& v)
    {
        return v ? bind(index, std::int64_t{*v}) : bindNull(index);
    }
    // True while there is a row. Throws SqliteFailure.
    bool step();
    // Runs to completion, expecting no row.
    void run();
    void reset();

    std::int64_t integer(int column) const;
    std::optional<std::int32_t> optionalInt(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int type(int column) const;

private:
    Connection& c_;
    sqlite3_stmt* st_ = nullptr;
};

} // namespace garage::db
