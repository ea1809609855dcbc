// colormenu_restore_bench [MB] [rounds]
// Builds a scanner-style database of about MB megabytes (default 200): two menu
// tables with many intermediate nodes and their children, and a large table
// that has nothing to do with the menu. Each round copies it twice, restores
// one copy through the service and has `sqlite3` run the same online backup and
// the same statements in one immediate transaction on the other, alternating
// which goes first. Prints the best time of each and their ratio (goal <= 1.2).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "velquist/core/Services/ColorMenuRestoreService.h"
#include "velquist/core/Utils/Sqlite.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using velquist::services::ColorMenuRestoreService;
using velquist::utils::sqlite::Connection;
using velquist::utils::sqlite::OpenMode;

namespace {

// Per menu table: intermediate nodes under the root, children under each.
struct MenuShape {
    const char* Table;
    int FirstId;
    int Nodes;
    int ChildrenPerNode;
};
constexpr MenuShape Shapes[] = {{"qv_toolmenu", 1000, 100, 500}, {"qv_toolmenu_default", 1000, 60, 500}};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int Usage() {
    std::fprintf(stderr, "usage: colormenu_restore_bench [MB >= 1] [rounds >= 1]\n");
    return 2;
}

void Build(const fs::path& file, long mb) {
    fs::remove(file);
    Connection db(file, OpenMode::ReadWriteCreate);
    db.Execute("PRAGMA journal_mode = DELETE;"
               "CREATE TABLE qv_update_migrations (id INTEGER PRIMARY KEY, name TEXT);"
               "INSERT INTO qv_update_migrations (name) VALUES ('color second menu');"
               "CREATE TABLE qv_toolmenu (id INTEGER, parentid INTEGER, title TEXT, icon BLOB);"
               "CREATE TABLE qv_toolmenu_default (id INTEGER, parentid INTEGER, title TEXT, icon BLOB);"
               "CREATE TABLE scan_images (id INTEGER PRIMARY KEY, taken TEXT, data BLOB);"
               "BEGIN;");
    for (const MenuShape& shape : Shapes) {
        const int lastNode = shape.FirstId + shape.Nodes - 1;
        const int children = shape.Nodes * shape.ChildrenPerNode;
        const std::string table = shape.Table;
        const std::string sql = "INSERT INTO " + table +
                                " VALUES (11, 0, 'colour', NULL);"
                                "WITH RECURSIVE n(i) AS (SELECT " +
                                std::to_string(shape.FirstId) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                std::to_string(lastNode) + ") INSERT INTO " + table +
                                " SELECT i, 11, 'group ' || i, NULL FROM n;"
                                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                std::to_string(children - 1) + ") INSERT INTO " + table + " SELECT 100000 + i, " +
                                std::to_string(shape.FirstId) + " + i % " + std::to_string(shape.Nodes) +
                                ", 'colour ' || i, randomblob(200) FROM n;";
        db.Execute(sql.c_str());
    }
    const long rows = mb * 1024 * 1024 / 4096;
    const std::string images =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
        ") INSERT INTO scan_images (taken, data) SELECT datetime('now'), randomblob(4000) FROM n;"
        "COMMIT;";
    db.Execute(images.c_str());
}

// The service's statements, one per intermediate node, as a script for sqlite3.
std::string CliScript(const fs::path& backup) {
    std::string script = ".bail on\n";
    script += "SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name = 'qv_update_migrations';\n";
    script += "SELECT COUNT(1) FROM [qv_update_migrations] WHERE name = 'color second menu';\n";
    for (const MenuShape& shape : Shapes) {
        script +=
            "SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name = '" + std::string(shape.Table) + "';\n";
    }
    for (const MenuShape& shape : Shapes) {
        std::string ids = ColorMenuRestoreService::IntermediateNodeIdsSql(shape.Table);
        std::string count = ColorMenuRestoreService::ChildNodeCountSql(shape.Table);
        for (std::string* sql : {&ids, &count}) {
            const auto at = sql->find("@rootParentId");
            sql->replace(at, std::string("@rootParentId").size(), "11");
        }
        script += ids + ";\n" + count + ";\n";
    }
    script += ".backup main '" + backup.string() + "'\n";
    script += "BEGIN IMMEDIATE;\n";
    for (const MenuShape& shape : Shapes) {
        const std::string table = shape.Table;
        script += "SELECT DISTINCT parent.id FROM [" + table +
                  "] AS parent WHERE parent.parentid = 11 AND EXISTS (SELECT 1 FROM [" + table +
                  "] AS child WHERE child.parentid = parent.id) ORDER BY parent.id;\n";
        for (int id = shape.FirstId; id < shape.FirstId + shape.Nodes; ++id) {
            const std::string node = std::to_string(id);
            script += "UPDATE [" + table + "] SET parentid = 11 WHERE parentid = " + node + ";\n";
            script += "DELETE FROM [" + table + "] WHERE id = " + node + ";\n";
        }
    }
    script += "DELETE FROM [qv_update_migrations] WHERE name = 'color second menu';\n";
    script += "COMMIT;\n";
    return script;
}

double RunService(const fs::path& db) {
    const auto start = Clock::now();
    const auto result = ColorMenuRestoreService().Restore(db);
    const double took = Seconds(Clock::now() - start);
    if (!result.Changed) {
        std::fprintf(stderr, "the service changed nothing\n");
        std::exit(1);
    }
    return took;
}

double RunCli(const fs::path& db, const fs::path& script) {
    std::fflush(stdout); // the child must not write our buffered lines again
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (!std::freopen(script.c_str(), "r", stdin) || !std::freopen("/dev/null", "w", stdout)) ::_exit(126);
        ::execl(VELQUIST_SQLITE3, "sqlite3", db.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double took = Seconds(Clock::now() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sqlite3 failed\n");
        std::exit(1);
    }
    return took;
}

void RemoveBackups(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".backup_") != std::string::npos) fs::remove(entry.path());
    }
}

} // namespace

int main(int argc, char** argv) {
    long mb = 200;
    long rounds = 3;
    if (argc > 3) return Usage();
    if (argc > 1 && (mb = std::strtol(argv[1], nullptr, 10)) < 1) return Usage();
    if (argc > 2 && (rounds = std::strtol(argv[2], nullptr, 10)) < 1) return Usage();

    const fs::path folder = fs::temp_directory_path() / ("velquist-colormenu-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path master = folder / "master.db";
    const fs::path ours = folder / "ours" / "scan.db";
    const fs::path cli = folder / "cli" / "scan.db";
    const fs::path script = folder / "restore.sql";
    fs::create_directories(ours.parent_path());
    fs::create_directories(cli.parent_path());

    double bestOurs = 1e9;
    double bestCli = 1e9;
    try {
        std::printf("building about %ld MB...\n", mb);
        Build(master, mb);
        std::printf("database %.1f MB\n", static_cast<double>(fs::file_size(master)) / 1e6);
        std::ofstream(script) << CliScript(cli.parent_path() / "scan.backup_cli.db");
        for (long round = 0; round < rounds; ++round) {
            RemoveBackups(ours.parent_path());
            RemoveBackups(cli.parent_path());
            fs::copy_file(master, ours, fs::copy_options::overwrite_existing);
            fs::copy_file(master, cli, fs::copy_options::overwrite_existing);
            if (round % 2 == 0) {
                bestOurs = std::min(bestOurs, RunService(ours));
                bestCli = std::min(bestCli, RunCli(cli, script));
            } else {
                bestCli = std::min(bestCli, RunCli(cli, script));
                bestOurs = std::min(bestOurs, RunService(ours));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        fs::remove_all(folder);
        return 1;
    }
    fs::remove_all(folder);
    std::printf("service %.3f s, sqlite3 %.3f s, ratio %.2f (goal <= 1.2)\n", bestOurs, bestCli, bestOurs / bestCli);
    return 0;
}
