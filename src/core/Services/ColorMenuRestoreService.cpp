#include "velquist/core/Services/ColorMenuRestoreService.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <system_error>

#include <fmt/format.h>
#include <sqlite3.h>

#include "velquist/platform/Errors.h"

namespace velquist::services {

namespace {

using utils::sqlite::Connection;
using utils::sqlite::OpenMode;
using utils::sqlite::Statement;

constexpr std::string_view TableExistsSql =
    "SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name = @tableName";
constexpr std::string_view MigrationCountSql =
    "SELECT COUNT(1) FROM [qv_update_migrations] WHERE name = @migrationName";
constexpr std::string_view DeleteMigrationSql = "DELETE FROM [qv_update_migrations] WHERE name = @migrationName";

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A file name split before its last dot: the name without its extension, and
// the extension with its dot. ".db" is a name whose extension is ".db", where
// std::filesystem takes a leading dot for a part of the stem.
struct SplitName {
    std::filesystem::path Stem;
    std::filesystem::path Extension;
};

SplitName Split(const std::filesystem::path& fileName) {
    const std::filesystem::path::string_type name = fileName.filename().native();
    const auto dot = name.rfind(std::filesystem::path::value_type('.'));
    if (dot == std::filesystem::path::string_type::npos) {
        return {name, {}};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

// A number the database holds where the menu keeps 32-bit values; one out of
// that range is no menu we know, and cutting it would name another row.
// describe() names the number in the message.
template <class Describe>
std::int32_t ToInt32(std::int64_t value, Describe&& describe) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        throw InvalidDataError(fmt::format("{} is outside the 32-bit range: {}.", describe(), value));
    }
    return static_cast<std::int32_t>(value);
}

// Column column of the statement's row as a 32-bit integer. SQLite would
// convert a value stored as anything else (20.5 to 20, 'abc' to 0, the blob
// "20" to 20), and the converted number can name another row.
template <class Describe>
std::int32_t ReadInt32(const Statement& statement, int column, Describe&& describe) {
    const std::string_view type = statement.ColumnTypeName(column);
    if (type != "integer") {
        throw InvalidDataError(fmt::format("{} is stored as {}, not as an integer.", describe(), type));
    }
    return ToInt32(statement.ColumnInt64(column), describe);
}

// Every file a backup at path may leave: the copy and SQLite's side files.
void RemoveBackupFiles(const std::filesystem::path& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::path file = path;
        file += suffix;
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A process that ends in the middle of a copy (killed, the power gone) leaves
// its part files, and nothing else would ever remove them. No other backup of
// the database is being written meanwhile: the program runs once, and its page
// runs one restore at a time.
void RemoveStalePartialBackups(const std::filesystem::path& folder, const std::filesystem::path& databaseFileName) {
    std::vector<std::filesystem::path> stale;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_directory(typeError) &&
            ColorMenuRestoreService::IsPartialBackupFile(it->path().filename(), databaseFileName)) {
            stale.push_back(it->path());
        }
    }
    for (const auto& file : stale) {
        std::error_code ignored; // one that stays does not stop this backup
        std::filesystem::remove(file, ignored);
    }
}

std::tm LocalTime(std::time_t time) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    return local;
}

} // namespace

std::string ColorMenuRestoreService::IntermediateNodeIdsSql(std::string_view table) {
    return fmt::format("SELECT DISTINCT parent.id\n"
                       "FROM [{0}] AS parent\n"
                       "WHERE parent.parentid = @rootParentId\n"
                       "  AND EXISTS (\n"
                       "      SELECT 1\n"
                       "      FROM [{0}] AS child\n"
                       "      WHERE child.parentid = parent.id\n"
                       "  )\n"
                       "ORDER BY parent.id",
                       table);
}

std::string ColorMenuRestoreService::ChildNodeCountSql(std::string_view table) {
    return fmt::format("SELECT COUNT(1)\n"
                       "FROM [{0}] AS child\n"
                       "WHERE child.parentid IN (\n"
                       "    SELECT parent.id\n"
                       "    FROM [{0}] AS parent\n"
                       "    WHERE parent.parentid = @rootParentId\n"
                       "      AND EXISTS (\n"
                       "          SELECT 1\n"
                       "          FROM [{0}] AS nestedChild\n"
                       "          WHERE nestedChild.parentid = parent.id\n"
                       "      )\n"
                       ")",
                       table);
}

std::string ColorMenuRestoreService::WrongIdTypeSql(std::string_view table) {
    return fmt::format("SELECT typeof(id), typeof(parentid)\n"
                       "FROM [{}]\n"
                       "WHERE typeof(id) NOT IN ('integer', 'null')\n"
                       "   OR typeof(parentid) NOT IN ('integer', 'null')\n"
                       "LIMIT 1",
                       table);
}

std::string ColorMenuRestoreService::MoveChildrenSql(std::string_view table) {
    return fmt::format("UPDATE [{}] SET parentid = @rootParentId WHERE parentid = @parentId", table);
}

std::string ColorMenuRestoreService::DeleteNodeSql(std::string_view table) {
    return fmt::format("DELETE FROM [{}] WHERE id = @parentId", table);
}

void ColorMenuRestoreService::ValidateDatabasePath(const std::filesystem::path& databasePath) {
    const std::string text = Utf8(databasePath);
    const bool blank = text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
    std::error_code error;
    if (blank || !std::filesystem::is_regular_file(databasePath, error)) {
        throw platform::FileNotFoundError(text, std::string(FileMissingMessage));
    }
    std::string extension = Utf8(Split(databasePath).Extension);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (extension != ".db") {
        throw InvalidDataError(std::string(WrongExtensionMessage));
    }
}

std::int32_t ColorMenuRestoreService::ExecuteScalarInt(Connection& connection, std::string_view commandText,
                                                       std::initializer_list<utils::sqlite::Parameter> parameters,
                                                       std::string_view what) {
    Statement statement(connection, commandText, parameters);
    if (!statement.Step()) {
        throw utils::sqlite::SqliteError("The statement returned no rows.", SQLITE_ERROR);
    }
    return ReadInt32(statement, 0, [&] { return what; });
}

bool ColorMenuRestoreService::TableExists(Connection& connection, std::string_view tableName) {
    return ExecuteScalarInt(connection, TableExistsSql, {{"@tableName", std::string(tableName)}}) > 0;
}

void ColorMenuRestoreService::CheckIdTypes(Connection& connection, std::string_view tableName) {
    Statement statement(connection, WrongIdTypeSql(tableName));
    if (!statement.Step()) {
        return;
    }
    const bool idIsWrong = statement.ColumnText(0) != "integer" && statement.ColumnText(0) != "null";
    throw InvalidDataError(fmt::format("A {} in '{}' is stored as {}, not as an integer.",
                                       idIsWrong ? "menu id" : "parent id", tableName,
                                       statement.ColumnText(idIsWrong ? 0 : 1)));
}

std::vector<std::int32_t> ColorMenuRestoreService::GetIntermediateNodeIds(Connection& connection,
                                                                          std::string_view tableName) {
    CheckIdTypes(connection, tableName);
    Statement statement(connection, IntermediateNodeIdsSql(tableName), {{"@rootParentId", RootParentId}});
    std::vector<std::int32_t> ids;
    while (statement.Step()) {
        ids.push_back(ReadInt32(statement, 0, [&] { return fmt::format("A menu id in '{}'", tableName); }));
    }
    return ids;
}

std::int32_t ColorMenuRestoreService::GetChildNodeCount(Connection& connection, std::string_view tableName) {
    return ExecuteScalarInt(connection, ChildNodeCountSql(tableName), {{"@rootParentId", RootParentId}},
                            fmt::format("The child count of '{}'", tableName));
}

ColorMenuRestoreInspection ColorMenuRestoreService::Inspect(Connection& connection) {
    if (!TableExists(connection, MigrationTable)) {
        return {};
    }
    if (ExecuteScalarInt(connection, MigrationCountSql, {{"@migrationName", std::string(MigrationName)}},
                         "The number of migration records") == 0) {
        return {};
    }
    for (const std::string_view table : MenuTables) {
        if (!TableExists(connection, table)) {
            throw InvalidDataError("Required table '" + std::string(table) + "' was not found.");
        }
    }
    std::int64_t intermediate = 0;
    std::int64_t children = 0;
    for (const std::string_view table : MenuTables) {
        intermediate += static_cast<std::int64_t>(GetIntermediateNodeIds(connection, table).size());
        children += GetChildNodeCount(connection, table);
    }
    return {intermediate > 0, ToInt32(intermediate, [] { return "The number of intermediate nodes"; }),
            ToInt32(children, [] { return "The number of child nodes"; })};
}

std::filesystem::path ColorMenuRestoreService::BackupFileName(const std::filesystem::path& databaseFileName,
                                                              std::chrono::system_clock::time_point localNow) {
    using namespace std::chrono;
    const auto since = localNow.time_since_epoch();
    const auto millis = duration_cast<milliseconds>(since).count() % 1000;
    const std::tm local = LocalTime(system_clock::to_time_t(time_point_cast<seconds>(localNow)));
    const std::string stamp =
        fmt::format("{:04}{:02}{:02}_{:02}{:02}{:02}{:03}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour, local.tm_min, local.tm_sec, millis < 0 ? millis + 1000 : millis);
    const SplitName split = Split(databaseFileName);
    std::filesystem::path name = split.Stem;
    name += ".backup_" + stamp;
    name += split.Extension;
    return name;
}

bool ColorMenuRestoreService::IsPartialBackupFile(const std::filesystem::path& fileName,
                                                  const std::filesystem::path& databaseFileName) {
    // "<stem>.backup_yyyyMMdd_HHmmssfff<extension>.partial", then a side file's suffix or nothing.
    const std::string text = Utf8(fileName);
    std::string_view name = text;
    const SplitName database = Split(databaseFileName);
    const std::string prefix = Utf8(database.Stem) + ".backup_";
    if (name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    name.remove_prefix(prefix.size());
    constexpr std::size_t StampSize = 8 + 1 + 9;
    if (name.size() < StampSize || !AllDigits(name.substr(0, 8)) || name[8] != '_' || !AllDigits(name.substr(9, 9))) {
        return false;
    }
    name.remove_prefix(StampSize);
    const std::string tail = Utf8(database.Extension) + std::string(PartialBackupSuffix);
    if (name.substr(0, tail.size()) != tail) {
        return false;
    }
    name.remove_prefix(tail.size());
    return name.empty() || name == "-journal" || name == "-wal" || name == "-shm";
}

std::filesystem::path ColorMenuRestoreService::CreateBackup(Connection& connection,
                                                            const std::filesystem::path& databasePath) {
    const std::filesystem::path folder = std::filesystem::absolute(databasePath).parent_path();
    if (folder.empty()) {
        throw platform::InvalidOperationError(std::string(NoDirectoryMessage));
    }
    RemoveStalePartialBackups(folder, databasePath.filename());
    const std::filesystem::path backupPath =
        folder / BackupFileName(databasePath.filename(), std::chrono::system_clock::now());
    // The copy gets its name only when complete: a copy cut short by a failure
    // or by the end of the process never looks like a finished backup.
    std::filesystem::path partialPath = backupPath;
    partialPath += PartialBackupSuffix;
    try {
        {
            Connection destination(partialPath, OpenMode::ReadWriteCreate, connection.BusyTimeout());
            utils::sqlite::Backup backup(destination, connection);
            backup.CopyAll();
        }
        std::error_code error;
        if (!std::filesystem::is_regular_file(partialPath, error) ||
            std::filesystem::file_size(partialPath, error) == 0 || error) {
            throw IoError(std::string(BackupFailedMessage));
        }
        std::filesystem::rename(partialPath, backupPath);
    } catch (...) {
        RemoveBackupFiles(partialPath);
        throw;
    }
    return backupPath;
}

void ColorMenuRestoreService::Reach(ColorMenuRestoreStage stage) const {
    if (_options.StageReached) {
        _options.StageReached(stage);
    }
}

ColorMenuRestoreInspection ColorMenuRestoreService::InspectDatabase(const std::filesystem::path& databasePath) const {
    ValidateDatabasePath(databasePath);
    Connection connection(databasePath, OpenMode::ReadOnly, _options.BusyTimeout);
    return Inspect(connection);
}

ColorMenuRestoreResult ColorMenuRestoreService::Restore(const std::filesystem::path& databasePath) const {
    ValidateDatabasePath(databasePath);
    Connection connection(databasePath, OpenMode::ReadWrite, _options.BusyTimeout);

    // The page's own inspection may be stale: look again on this connection.
    const ColorMenuRestoreInspection inspection = Inspect(connection);
    if (!inspection.NeedsRestore) {
        return {};
    }

    Reach(ColorMenuRestoreStage::Inspected);

    const std::filesystem::path backupPath = CreateBackup(connection, databasePath);
    Reach(ColorMenuRestoreStage::BackupWritten);

    utils::sqlite::Transaction transaction(connection);
    std::int32_t removed = 0;
    std::int32_t restored = 0;
    for (const std::string_view table : MenuTables) {
        // Read whole before the first change: nodes that the moves turn into
        // intermediate nodes are left for another run.
        const std::vector<std::int32_t> ids = GetIntermediateNodeIds(connection, table);
        const std::string moveSql = MoveChildrenSql(table);
        const std::string deleteSql = DeleteNodeSql(table);
        for (const std::int32_t id : ids) {
            Statement move(connection, moveSql, {{"@rootParentId", RootParentId}, {"@parentId", std::int64_t{id}}});
            restored += move.ExecuteNonQuery();
            Statement remove(connection, deleteSql, {{"@parentId", std::int64_t{id}}});
            removed += remove.ExecuteNonQuery();
        }
    }
    int migrationRows = 0;
    {
        Statement deleteMigration(connection, DeleteMigrationSql, {{"@migrationName", std::string(MigrationName)}});
        migrationRows = deleteMigration.ExecuteNonQuery();
    }
    Reach(ColorMenuRestoreStage::RowsChanged);

    if (migrationRows == 0 || removed != inspection.IntermediateNodeCount) {
        // The transaction's owner rolls back on the way out.
        throw platform::InvalidOperationError(std::string(ChangedMessage));
    }
    transaction.Commit();
    return {true, removed, restored, Utf8(backupPath)};
}

} // namespace velquist::services
