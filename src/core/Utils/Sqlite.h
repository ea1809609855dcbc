#pragma once
// Small owners over the SQLite C API: a connection, a prepared statement, an
// online backup and a transaction. Each releases its handle in its destructor;
// every failure is raised as SqliteError carrying SQLite's own message.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_backup;

namespace velquist::utils::sqlite {

// A failure reported by SQLite; the text is SQLite's own message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(const std::string& message, int resultCode) : std::runtime_error(message), _resultCode(resultCode) {}
    // The extended result code (SQLITE_BUSY, SQLITE_NOTADB, ...).
    int ResultCode() const noexcept { return _resultCode; }

private:
    int _resultCode;
};

enum class OpenMode { ReadOnly, ReadWrite, ReadWriteCreate };

// How long a connection waits for a lock another connection holds.
inline constexpr std::chrono::milliseconds DefaultBusyTimeout{5000};

class Connection {
public:
    // Opens the file at path. URI file names are never interpreted: the path is
    // made absolute first, so a name holding "?" or "#", or starting with
    // "file:", names a file. ReadOnly and ReadWrite never create the file.
    Connection(const std::filesystem::path& path, OpenMode mode,
               std::chrono::milliseconds busyTimeout = DefaultBusyTimeout);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const noexcept { return _db; }
    std::chrono::milliseconds BusyTimeout() const noexcept { return _busyTimeout; }

    // Runs statements that take no parameters and return no rows.
    void Execute(const char* sql);
    // The rows the last finished statement changed.
    int Changes() const noexcept;

    // Throws SqliteError with the connection's current message for code.
    [[noreturn]] void Fail(int code) const;

private:
    sqlite3* _db = nullptr;
    std::chrono::milliseconds _busyTimeout;
};

using Value = std::variant<std::int64_t, std::string>;
using Parameter = std::pair<std::string_view, Value>;

class Statement {
public:
    // Prepares sql and binds each parameter by its name ("@name"), in order.
    Statement(Connection& connection, std::string_view sql, std::initializer_list<Parameter> parameters = {});
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(std::string_view name, const Value& value);
    // Advances to the next row: true on a row, false when done.
    bool Step();
    // SQLite converts whatever the column holds; see ColumnTypeName.
    std::int64_t ColumnInt64(int column) const;
    // The storage class of the column's value, as typeof() names it:
    // "integer", "real", "text", "blob" or "null".
    std::string_view ColumnTypeName(int column) const;
    std::string ColumnText(int column) const;

    // Runs to the end; the number of rows it changed.
    int ExecuteNonQuery();

private:
    Connection& _connection;
    sqlite3_stmt* _stmt = nullptr;
};

// An online backup from one connection's "main" database to another's.
class Backup {
public:
    Backup(Connection& destination, Connection& source);
    ~Backup();
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    // Copies every page. A busy or locked source is retried until the
    // destination connection's busy time-out has passed without progress.
    void CopyAll();

private:
    Connection& _destination;
    sqlite3_backup* _backup = nullptr;
};

// An immediate transaction: the write lock is taken at the start. Rolled back
// unless committed.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();
    void Rollback();

private:
    Connection& _connection;
    bool _open = false;
};

} // namespace velquist::utils::sqlite
