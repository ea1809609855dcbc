#pragma once
// Real scanner-style SQLite databases for the colour-menu restore tests.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "velquist/core/Services/ColorMenuRestoreService.h"
#include "velquist/core/Utils/Sqlite.h"

namespace velquist::testing {

// The two menu tables, the migrations table with the migration record, and
// two extra columns the restore must leave alone.
inline constexpr const char* ColorMenuSchema = R"sql(
CREATE TABLE qv_update_migrations (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE qv_toolmenu (id INTEGER, parentid INTEGER, title TEXT);
CREATE TABLE qv_toolmenu_default (id INTEGER, parentid INTEGER, title TEXT);
INSERT INTO qv_update_migrations (name) VALUES ('other migration'), ('color second menu');
)sql";

// "qv_toolmenu": 20 and 21 under the root 11, 30 and 31 under 20, 21 without
// children, 12 a sibling of the root. "qv_toolmenu_default": 50 under the
// root with the child 60. Inspection: two intermediate nodes, three children.
inline constexpr const char* ColorMenuRows = R"sql(
INSERT INTO qv_toolmenu VALUES (11, 0, 'colour'), (12, 0, 'shape'), (20, 11, 'group'), (21, 11, 'red'),
                               (30, 20, 'blue'), (31, 20, 'green');
INSERT INTO qv_toolmenu_default VALUES (11, 0, 'colour'), (50, 11, 'group'), (60, 50, 'white');
)sql";

// Run on the fixture: intermediate node 20 of "qv_toolmenu" takes an id that
// needs more than 32 bits, 4294967316, which cut to 32 bits is 20 again, and an
// entry 20 outside the colour menu appears with a child of its own. Still two
// intermediate nodes and three children.
inline constexpr const char* WideIntermediateIdSql =
    "UPDATE qv_toolmenu SET id = 4294967316 WHERE id = 20;"
    "UPDATE qv_toolmenu SET parentid = 4294967316 WHERE parentid = 20;"
    "INSERT INTO qv_toolmenu VALUES (20, 12, 'square'), (25, 20, 'small');";

// Run on the fixture: intermediate node 20 of "qv_toolmenu" takes the id 20.5,
// which read as an integer is 20 again, and an entry 20 outside the colour
// menu appears with a child of its own. Still two intermediate nodes and three
// children.
inline constexpr const char* RealIntermediateIdSql =
    "UPDATE qv_toolmenu SET id = 20.5 WHERE id = 20;"
    "UPDATE qv_toolmenu SET parentid = 20.5 WHERE parentid = 20;"
    "INSERT INTO qv_toolmenu VALUES (20, 12, 'square'), (25, 20, 'small');";

inline void ExecuteSql(const std::filesystem::path& database, const std::string& sql) {
    utils::sqlite::Connection connection(database, utils::sqlite::OpenMode::ReadWriteCreate);
    connection.Execute(sql.c_str());
}

// A new database file built from sql.
inline void CreateDatabase(const std::filesystem::path& database, const std::string& sql) {
    std::filesystem::remove(database);
    ExecuteSql(database, sql);
}

inline void CreateColorMenuDatabase(const std::filesystem::path& database) {
    CreateDatabase(database, std::string(ColorMenuSchema) + ColorMenuRows);
}

// id -> parentid of a menu table, in id order (repeated ids keep every row).
inline std::multimap<std::int64_t, std::int64_t> MenuRows(const std::filesystem::path& database,
                                                          const std::string& table) {
    utils::sqlite::Connection connection(database, utils::sqlite::OpenMode::ReadOnly);
    utils::sqlite::Statement rows(connection, "SELECT id, parentid FROM [" + table + "] ORDER BY id, parentid");
    std::multimap<std::int64_t, std::int64_t> result;
    while (rows.Step()) {
        result.emplace(rows.ColumnInt64(0), rows.ColumnInt64(1));
    }
    return result;
}

inline std::int64_t MigrationRowCount(const std::filesystem::path& database) {
    utils::sqlite::Connection connection(database, utils::sqlite::OpenMode::ReadOnly);
    return services::ColorMenuRestoreService::ExecuteScalarInt(
        connection, "SELECT COUNT(1) FROM qv_update_migrations WHERE name = 'color second menu'");
}

inline std::string IntegrityCheck(const std::filesystem::path& database) {
    utils::sqlite::Connection connection(database, utils::sqlite::OpenMode::ReadWrite);
    utils::sqlite::Statement check(connection, "PRAGMA integrity_check");
    return check.Step() ? check.ColumnText(0) : std::string();
}

inline std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The backup copies ("<stem>.backup_*<extension>") in a folder.
inline std::vector<std::filesystem::path> BackupFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".backup_") != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

} // namespace velquist::testing
