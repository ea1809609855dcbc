#pragma once
// Repairs the colour menu in the scanner software's SQLite database: a
// database migrated to "color second menu" can hold a second level of entries
// between the colour menu's root and its colour entries. The restore moves the
// entries of that level's nodes back under the root and deletes the nodes and
// the migration record, in one immediate transaction, after a complete online
// backup beside the file. Blocking: callers run it on a worker thread.
#include "velquist/platform/Errors.h"
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "velquist/core/Utils/Sqlite.h"

namespace velquist::services {

using platform::InvalidDataError;

// A file that could not be written as it should.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ColorMenuRestoreInspection {
    bool NeedsRestore = false;
    std::int32_t IntermediateNodeCount = 0;
    std::int32_t ChildNodeCount = 0;
    bool operator==(const ColorMenuRestoreInspection&) const = default;
};

struct ColorMenuRestoreResult {
    bool Changed = false;
    std::int32_t RemovedIntermediateNodeCount = 0;
    std::int32_t RestoredChildNodeCount = 0;
    // UTF-8; empty when nothing was changed.
    std::string BackupPath;
    bool operator==(const ColorMenuRestoreResult&) const = default;
};

// Points of a restore where a test can stop the process.
enum class ColorMenuRestoreStage {
    // The restore's own inspection found work; nothing is written yet.
    Inspected,
    // The backup is complete; the transaction has not begun.
    BackupWritten,
    // Inside the transaction, after every move and delete, before the check.
    RowsChanged,
};

struct ColorMenuRestoreOptions {
    // How long every connection waits for a lock held by another program.
    std::chrono::milliseconds BusyTimeout = utils::sqlite::DefaultBusyTimeout;
    // Called on the restoring thread when a stage is reached; may throw.
    std::function<void(ColorMenuRestoreStage)> StageReached;
};

class ColorMenuRestoreService {
public:
    static constexpr std::int64_t RootParentId = 11;
    static constexpr std::string_view MigrationName = "color second menu";
    static constexpr std::string_view MigrationTable = "qv_update_migrations";
    static constexpr std::array<std::string_view, 2> MenuTables{"qv_toolmenu", "qv_toolmenu_default"};

    // The messages of the failures; the page shows them as they stand.
    static constexpr std::string_view FileMissingMessage = "The selected database file does not exist.";
    static constexpr std::string_view WrongExtensionMessage = "Only .db files are supported.";
    static constexpr std::string_view NoDirectoryMessage = "The database directory could not be determined.";
    static constexpr std::string_view BackupFailedMessage = "The database backup could not be created.";
    static constexpr std::string_view ChangedMessage = "The database changed while the restore operation was running.";
    // Added to the backup's name while the copy is being written.
    static constexpr std::string_view PartialBackupSuffix = ".partial";

    ColorMenuRestoreService() = default;
    explicit ColorMenuRestoreService(ColorMenuRestoreOptions options) : _options(std::move(options)) {}

    // The path check, then the inspection on a read-only connection.
    ColorMenuRestoreInspection InspectDatabase(const std::filesystem::path& databasePath) const;
    // The whole restore; see the source for its steps.
    ColorMenuRestoreResult Restore(const std::filesystem::path& databasePath) const;

    // The steps, each on a connection the caller owns.
    static ColorMenuRestoreInspection Inspect(utils::sqlite::Connection& connection);
    static bool TableExists(utils::sqlite::Connection& connection, std::string_view tableName);
    // The first column of the statement's first row. A value stored as
    // anything but an integer, or beyond the 32-bit range, is
    // InvalidDataError; what names it there. No row is SqliteError.
    static std::int32_t ExecuteScalarInt(utils::sqlite::Connection& connection, std::string_view commandText,
                                         std::initializer_list<utils::sqlite::Parameter> parameters = {},
                                         std::string_view what = "A count");
    // InvalidDataError when an id or parent id of the table is stored as
    // anything but an integer (or null): SQLite would compare and convert it
    // into another row's id.
    static void CheckIdTypes(utils::sqlite::Connection& connection, std::string_view tableName);
    // CheckIdTypes first; an id beyond the 32-bit range is InvalidDataError.
    static std::vector<std::int32_t> GetIntermediateNodeIds(utils::sqlite::Connection& connection,
                                                            std::string_view tableName);
    static std::int32_t GetChildNodeCount(utils::sqlite::Connection& connection, std::string_view tableName);
    // Writes the complete copy beside the database; returns its path. A copy
    // that fails leaves no file behind. Part files that an earlier backup of
    // the same database left there (a process ended in the middle of a copy)
    // are removed first.
    static std::filesystem::path CreateBackup(utils::sqlite::Connection& connection,
                                              const std::filesystem::path& databasePath);
    // Throws platform::FileNotFoundError or InvalidDataError. The extension is
    // what follows the file name's last dot, so ".db" is accepted as "a.db" is.
    static void ValidateDatabasePath(const std::filesystem::path& databasePath);

    // The backup's file name for a database name and a local time
    // ("scan.db" at 14:05:09.123 on 2 March 2025: "scan.backup_20250302_140509123.db";
    // ".db" then: ".backup_20250302_140509123.db").
    static std::filesystem::path BackupFileName(const std::filesystem::path& databaseFileName,
                                                std::chrono::system_clock::time_point localNow);
    // Whether fileName is a part file of a backup of databaseFileName: a
    // backup's name with PartialBackupSuffix, alone or with SQLite's
    // "-journal", "-wal" or "-shm" after it.
    static bool IsPartialBackupFile(const std::filesystem::path& fileName,
                                    const std::filesystem::path& databaseFileName);

    // The statement texts of a menu table.
    static std::string IntermediateNodeIdsSql(std::string_view table);
    // The first row's typeof(id) and typeof(parentid) where either is wrong.
    static std::string WrongIdTypeSql(std::string_view table);
    static std::string ChildNodeCountSql(std::string_view table);
    static std::string MoveChildrenSql(std::string_view table);
    static std::string DeleteNodeSql(std::string_view table);

private:
    void Reach(ColorMenuRestoreStage stage) const;

    ColorMenuRestoreOptions _options;
};

} // namespace velquist::services
