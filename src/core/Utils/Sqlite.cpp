#include "velquist/core/Utils/Sqlite.h"

#include <sqlite3.h>

#include <thread>

namespace velquist::utils::sqlite {

namespace {

constexpr std::chrono::milliseconds BackupRetryPause{10};

int OpenFlags(OpenMode mode) {
    // No SQLITE_OPEN_URI: a file name is a file name.
    switch (mode) {
    case OpenMode::ReadOnly:
        return SQLITE_OPEN_READONLY;
    case OpenMode::ReadWrite:
        return SQLITE_OPEN_READWRITE;
    case OpenMode::ReadWriteCreate:
    default:
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
}

} // namespace

Connection::Connection(const std::filesystem::path& path, OpenMode mode, std::chrono::milliseconds busyTimeout)
    : _busyTimeout(busyTimeout) {
    // An absolute name never starts with "file:", so even a library built to
    // read URI names everywhere takes it as a plain file name.
    const std::u8string utf8 = std::filesystem::absolute(path).lexically_normal().u8string();
    const std::string name(utf8.begin(), utf8.end()); // SQLite takes UTF-8 names on every system
    const int rc = sqlite3_open_v2(name.c_str(), &_db, OpenFlags(mode) | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(_db);
        _db = nullptr;
        throw SqliteError(message, rc);
    }
    sqlite3_busy_timeout(_db, static_cast<int>(busyTimeout.count()));
}

Connection::~Connection() {
    if (_db) {
        sqlite3_close_v2(_db);
    }
}

void Connection::Execute(const char* sql) {
    const int rc = sqlite3_exec(_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Fail(rc);
    }
}

int Connection::Changes() const noexcept { return sqlite3_changes(_db); }

void Connection::Fail(int code) const {
    const int extended = sqlite3_extended_errcode(_db);
    throw SqliteError(sqlite3_errmsg(_db), extended != SQLITE_OK ? extended : code);
}

Statement::Statement(Connection& connection, std::string_view sql, std::initializer_list<Parameter> parameters)
    : _connection(connection) {
    const int rc = sqlite3_prepare_v2(connection.Handle(), sql.data(), static_cast<int>(sql.size()), &_stmt, nullptr);
    if (rc != SQLITE_OK) {
        connection.Fail(rc);
    }
    for (const auto& [name, value] : parameters) {
        Bind(name, value);
    }
}

Statement::~Statement() { sqlite3_finalize(_stmt); }

void Statement::Bind(std::string_view name, const Value& value) {
    const std::string key(name);
    const int index = sqlite3_bind_parameter_index(_stmt, key.c_str());
    if (index == 0) {
        throw SqliteError("The statement has no parameter " + key + ".", SQLITE_RANGE);
    }
    int rc = SQLITE_OK;
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(_stmt, index, *number);
    } else {
        const auto& text = std::get<std::string>(value);
        rc = sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) {
        _connection.Fail(rc);
    }
}

bool Statement::Step() {
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    _connection.Fail(rc);
}

std::int64_t Statement::ColumnInt64(int column) const { return sqlite3_column_int64(_stmt, column); }

std::string_view Statement::ColumnTypeName(int column) const {
    switch (sqlite3_column_type(_stmt, column)) {
    case SQLITE_INTEGER:
        return "integer";
    case SQLITE_FLOAT:
        return "real";
    case SQLITE_TEXT:
        return "text";
    case SQLITE_BLOB:
        return "blob";
    default:
        return "null";
    }
}

std::string Statement::ColumnText(int column) const {
    const auto* text = sqlite3_column_text(_stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(_stmt, column)))
                : std::string();
}

int Statement::ExecuteNonQuery() {
    while (Step()) {}
    return _connection.Changes();
}

Backup::Backup(Connection& destination, Connection& source) : _destination(destination) {
    _backup = sqlite3_backup_init(destination.Handle(), "main", source.Handle(), "main");
    if (!_backup) {
        destination.Fail(sqlite3_errcode(destination.Handle()));
    }
}

Backup::~Backup() {
    if (_backup) {
        sqlite3_backup_finish(_backup);
    }
}

void Backup::CopyAll() {
    using Clock = std::chrono::steady_clock;
    const auto patience = _destination.BusyTimeout();
    auto lastProgress = Clock::now();
    for (;;) {
        const int rc = sqlite3_backup_step(_backup, -1);
        if (rc == SQLITE_DONE) {
            break;
        }
        if (rc == SQLITE_OK) {
            lastProgress = Clock::now();
            continue;
        }
        const int primary = rc & 0xff;
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && Clock::now() - lastProgress < patience) {
            std::this_thread::sleep_for(BackupRetryPause);
            continue;
        }
        // The destination connection holds the step's error after finish.
        sqlite3_backup_finish(_backup);
        _backup = nullptr;
        _destination.Fail(rc);
    }
    const int rc = sqlite3_backup_finish(_backup);
    _backup = nullptr;
    if (rc != SQLITE_OK) {
        _destination.Fail(rc);
    }
}

Transaction::Transaction(Connection& connection) : _connection(connection) {
    connection.Execute("BEGIN IMMEDIATE");
    _open = true;
}

Transaction::~Transaction() {
    if (_open) {
        sqlite3_exec(_connection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::Commit() {
    _connection.Execute("COMMIT");
    _open = false;
}

void Transaction::Rollback() {
    _open = false;
    _connection.Execute("ROLLBACK");
}

} // namespace velquist::utils::sqlite
