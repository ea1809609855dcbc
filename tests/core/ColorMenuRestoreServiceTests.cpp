#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>

#include "Aria2TestSupport.h"
#include "ColorMenuFixture.h"
#include "velquist/core/Services/ColorMenuRestoreService.h"
#include "velquist/platform/Errors.h"

namespace {

namespace fs = std::filesystem;
using velquist::services::ColorMenuRestoreInspection;
using velquist::services::ColorMenuRestoreOptions;
using velquist::services::ColorMenuRestoreResult;
using velquist::services::ColorMenuRestoreService;
using velquist::services::ColorMenuRestoreStage;
using velquist::services::InvalidDataError;
using velquist::utils::sqlite::Connection;
using velquist::utils::sqlite::OpenMode;
using velquist::utils::sqlite::SqliteError;
namespace fixture = velquist::testing;
using Rows = std::multimap<std::int64_t, std::int64_t>;

// The message of whatever fn throws; nothing when it returns.
template <class F>
std::optional<std::string> ErrorOf(F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// The message of the InvalidDataError fn throws; nothing when it returns or
// throws something else.
template <class F>
std::optional<std::string> InvalidDataOf(F&& fn) {
    try {
        fn();
    } catch (const InvalidDataError& e) {
        return std::string(e.what());
    } catch (...) {}
    return std::nullopt;
}

// The names of every entry of a folder.
std::set<std::string> FolderEntries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class ColorMenuRestoreServiceTest : public ::testing::Test {
protected:
    fs::path Db(const std::string& name = "menu.db") const { return _dir.Path() / name; }
    aria2test::TempDir _dir;
};

TEST_F(ColorMenuRestoreServiceTest, RestoresTheFixtureAndKeepsACompleteBackup) {
    const fs::path db = Db("scan.db");
    fixture::CreateColorMenuDatabase(db);
    const Rows menuBefore = fixture::MenuRows(db, "qv_toolmenu");
    const Rows defaultBefore = fixture::MenuRows(db, "qv_toolmenu_default");
    const ColorMenuRestoreService service;

    EXPECT_EQ(service.InspectDatabase(db), (ColorMenuRestoreInspection{true, 2, 3}));

    const ColorMenuRestoreResult result = service.Restore(db);
    EXPECT_TRUE(result.Changed);
    EXPECT_EQ(result.RemovedIntermediateNodeCount, 2);
    EXPECT_EQ(result.RestoredChildNodeCount, 3);

    EXPECT_EQ(fixture::MenuRows(db, "qv_toolmenu"), (Rows{{11, 0}, {12, 0}, {21, 11}, {30, 11}, {31, 11}}));
    EXPECT_EQ(fixture::MenuRows(db, "qv_toolmenu_default"), (Rows{{11, 0}, {60, 11}}));
    EXPECT_EQ(fixture::MigrationRowCount(db), 0);
    EXPECT_EQ(fixture::IntegrityCheck(db), "ok");

    // The backup sits beside the database, named after it, with the rows as they were.
    const auto backups = fixture::BackupFiles(_dir.Path());
    ASSERT_EQ(backups.size(), 1u);
    const fs::path backup = backups.front();
    EXPECT_EQ(result.BackupPath, backup.string());
    EXPECT_EQ(backup.parent_path(), db.parent_path());
    EXPECT_EQ(backup.extension(), ".db");
    EXPECT_EQ(backup.filename().string().rfind("scan.backup_", 0), 0u);
    EXPECT_EQ(backup.filename().string().size(), std::string("scan.backup_20250302_140509123.db").size());
    EXPECT_EQ(fixture::MenuRows(backup, "qv_toolmenu"), menuBefore);
    EXPECT_EQ(fixture::MenuRows(backup, "qv_toolmenu_default"), defaultBefore);
    EXPECT_EQ(fixture::MigrationRowCount(backup), 1);

    // Done once, nothing is left to do: no second backup, nothing changed.
    EXPECT_EQ(service.InspectDatabase(db), (ColorMenuRestoreInspection{}));
    EXPECT_EQ(service.Restore(db), (ColorMenuRestoreResult{}));
    EXPECT_EQ(fixture::BackupFiles(_dir.Path()).size(), 1u);
}

// One database each; what the inspection and the restore make of it.
struct Variant {
    const char* Name;
    std::string Sql;                    // builds the database; ignored when Content is set
    std::optional<std::string> Content; // raw file bytes instead of a database
    std::optional<ColorMenuRestoreInspection> Inspection;
    std::optional<ColorMenuRestoreResult> Result; // changed results compare counts only
    std::string Error;                            // message of both operations when they fail
    bool KeepsBackup = false;                     // a failed or finished restore left a backup
    Rows MenuAfter;                               // qv_toolmenu after the restore, when it exists
};

// Test names in ctest show the case's name, not its bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.Name; }

std::string Schema() { return fixture::ColorMenuSchema; }

const std::vector<Variant>& Variants() {
    static const std::vector<Variant> variants{
        {"NoMigrationTable",
         "CREATE TABLE qv_toolmenu (id INTEGER, parentid INTEGER);"
         "INSERT INTO qv_toolmenu VALUES (20, 11), (30, 20);",
         {},
         ColorMenuRestoreInspection{},
         ColorMenuRestoreResult{},
         "",
         false,
         Rows{{20, 11}, {30, 20}}},
        {"NoMigrationRow",
         Schema() + "DELETE FROM qv_update_migrations WHERE name = 'color second menu';" + fixture::ColorMenuRows,
         {},
         ColorMenuRestoreInspection{},
         ColorMenuRestoreResult{},
         "",
         false,
         Rows{{11, 0}, {12, 0}, {20, 11}, {21, 11}, {30, 20}, {31, 20}}},
        {"DefaultMenuTableMissing",
         Schema() + "DROP TABLE qv_toolmenu_default;" + "INSERT INTO qv_toolmenu VALUES (20, 11, ''), (30, 20, '');",
         {},
         std::nullopt,
         std::nullopt,
         "Required table 'qv_toolmenu_default' was not found.",
         false,
         Rows{{20, 11}, {30, 20}}},
        {"MenuTableMissing",
         Schema() + "DROP TABLE qv_toolmenu;",
         {},
         std::nullopt,
         std::nullopt,
         "Required table 'qv_toolmenu' was not found.",
         false,
         {}},
        {"NothingToRestore",
         Schema() + "INSERT INTO qv_toolmenu VALUES (20, 11, ''), (21, 11, ''), (30, 0, '');",
         {},
         ColorMenuRestoreInspection{},
         ColorMenuRestoreResult{},
         "",
         false,
         Rows{{20, 11}, {21, 11}, {30, 0}}},
        {"ChainIsRestoredOneLevel",
         Schema() + "INSERT INTO qv_toolmenu VALUES (20, 11, ''), (30, 20, ''), (40, 30, '');",
         {},
         ColorMenuRestoreInspection{true, 1, 1},
         ColorMenuRestoreResult{true, 1, 1, "x"},
         "",
         true,
         Rows{{30, 11}, {40, 30}}},
        {"DuplicateIntermediateId",
         Schema() + "INSERT INTO qv_toolmenu VALUES (20, 11, 'a'), (20, 11, 'b'), (30, 20, '');",
         {},
         ColorMenuRestoreInspection{true, 1, 1},
         std::nullopt,
         "The database changed while the restore operation was running.",
         true,
         Rows{{20, 11}, {20, 11}, {30, 20}}},
        {"TextFile",
         "",
         std::string("this is not a database\n"),
         std::nullopt,
         std::nullopt,
         "file is not a database",
         false,
         {}},
        {"EmptyFile", "", std::string(), ColorMenuRestoreInspection{}, ColorMenuRestoreResult{}, "", false, {}},
    };
    return variants;
}

class ColorMenuRestoreVariantTest : public ColorMenuRestoreServiceTest,
                                    public ::testing::WithParamInterface<Variant> {};

TEST_P(ColorMenuRestoreVariantTest, InspectsAndRestores) {
    const Variant& v = GetParam();
    const fs::path db = Db(v.Content ? (v.Content->empty() ? "empty.db" : "x.db") : "menu.db");
    if (v.Content) {
        std::ofstream(db, std::ios::binary) << *v.Content;
    } else {
        fixture::CreateDatabase(db, v.Sql);
    }
    const std::string before = fixture::FileBytes(db);
    const ColorMenuRestoreService service;

    if (v.Inspection) {
        EXPECT_EQ(service.InspectDatabase(db), *v.Inspection);
    } else {
        EXPECT_EQ(ErrorOf([&] { service.InspectDatabase(db); }), v.Error);
    }
    // The inspection reads only.
    EXPECT_EQ(fixture::FileBytes(db), before);

    std::optional<ColorMenuRestoreResult> result;
    const auto error = ErrorOf([&] { result = service.Restore(db); });
    if (v.Result) {
        ASSERT_EQ(error, std::nullopt);
        if (v.Result->Changed) {
            EXPECT_TRUE(result->Changed);
            EXPECT_EQ(result->RemovedIntermediateNodeCount, v.Result->RemovedIntermediateNodeCount);
            EXPECT_EQ(result->RestoredChildNodeCount, v.Result->RestoredChildNodeCount);
            EXPECT_EQ(fixture::MigrationRowCount(db), 0);
        } else {
            EXPECT_EQ(*result, *v.Result);
            EXPECT_EQ(fixture::FileBytes(db), before);
        }
    } else {
        EXPECT_EQ(error, v.Error);
        // A failed restore leaves the file as it was, to the byte.
        EXPECT_EQ(fixture::FileBytes(db), before);
    }
    EXPECT_EQ(fixture::BackupFiles(_dir.Path()).size(), v.KeepsBackup ? 1u : 0u);
    if (!v.Content && v.Name != std::string("MenuTableMissing")) {
        EXPECT_EQ(fixture::MenuRows(db, "qv_toolmenu"), v.MenuAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, ColorMenuRestoreVariantTest, ::testing::ValuesIn(Variants()),
                         [](const ::testing::TestParamInfo<Variant>& info) { return info.param.Name; });

TEST_F(ColorMenuRestoreServiceTest, NothingToRestoreKeepsTheMigrationRow) {
    const fs::path db = Db();
    fixture::CreateDatabase(db, Schema() + "INSERT INTO qv_toolmenu VALUES (20, 11, '');");
    EXPECT_EQ(ColorMenuRestoreService().Restore(db), ColorMenuRestoreResult{});
    EXPECT_EQ(fixture::MigrationRowCount(db), 1);
}

TEST_F(ColorMenuRestoreServiceTest, AnotherWriterHoldingTheLockFailsWithSqlitesBusyMessage) {
    const fs::path db = Db();
    fixture::CreateColorMenuDatabase(db);
    const std::string before = fixture::FileBytes(db);

    Connection writer(db, OpenMode::ReadWrite);
    writer.Execute("BEGIN IMMEDIATE");
    ColorMenuRestoreOptions options;
    options.BusyTimeout = std::chrono::milliseconds(50);
    const ColorMenuRestoreService service(options);

    // Readers still get in: the inspection and the backup work, the
    // transaction does not start.
    EXPECT_EQ(service.InspectDatabase(db), (ColorMenuRestoreInspection{true, 2, 3}));
    try {
        service.Restore(db);
        ADD_FAILURE() << "the restore ran past a held write lock";
    } catch (const SqliteError& e) {
        EXPECT_STREQ(e.what(), "database is locked");
        EXPECT_EQ(e.ResultCode() & 0xff, 5); // SQLITE_BUSY
    }
    writer.Execute("ROLLBACK");
    EXPECT_EQ(fixture::FileBytes(db), before);
    // The backup was complete before the transaction was tried, so it stays.
    const auto backups = fixture::BackupFiles(_dir.Path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(fixture::MigrationRowCount(backups.front()), 1);
}

TEST_F(ColorMenuRestoreServiceTest, AWriterThatFinishesWithinTheBusyTimeOutIsWaitedFor) {
    const fs::path db = Db();
    fixture::CreateColorMenuDatabase(db);
    auto writer = std::make_unique<Connection>(db, OpenMode::ReadWrite);
    writer->Execute("BEGIN EXCLUSIVE");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writer->Execute("COMMIT");
    });
    const ColorMenuRestoreResult result = ColorMenuRestoreService().Restore(db);
    release.join();
    EXPECT_TRUE(result.Changed);
    EXPECT_EQ(fixture::MigrationRowCount(db), 0);
}

// Another program at work between the restore's inspection and its backup.
class ColorMenuRestoreInterleavedTest : public ColorMenuRestoreServiceTest {
protected:
    ColorMenuRestoreService WithWriterAfterInspection(std::chrono::milliseconds busyTimeout,
                                                      std::function<void(const fs::path&)> writer) {
        ColorMenuRestoreOptions options;
        options.BusyTimeout = busyTimeout;
        options.StageReached = [this, writer](ColorMenuRestoreStage stage) {
            if (stage == ColorMenuRestoreStage::Inspected) writer(Db());
        };
        return ColorMenuRestoreService(options);
    }
};

TEST_F(ColorMenuRestoreInterleavedTest, ANodeAddedAfterTheInspectionRollsBackAndKeepsTheBackup) {
    const fs::path db = Db();
    fixture::CreateColorMenuDatabase(db);
    // A third intermediate node appears before the transaction.
    const auto service = WithWriterAfterInspection(std::chrono::milliseconds(5000), [](const fs::path& file) {
        fixture::ExecuteSql(file, "INSERT INTO qv_toolmenu VALUES (22, 11, ''), (32, 22, '');");
    });
    const Rows menuBefore{{11, 0}, {12, 0}, {20, 11}, {21, 11}, {22, 11}, {30, 20}, {31, 20}, {32, 22}};
    EXPECT_EQ(ErrorOf([&] { service.Restore(db); }), std::string(ColorMenuRestoreService::ChangedMessage));
    EXPECT_EQ(fixture::MenuRows(db, "qv_toolmenu"), menuBefore);
    EXPECT_EQ(fixture::MigrationRowCount(db), 1);
    const auto backups = fixture::BackupFiles(_dir.Path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(fixture::MenuRows(backups.front(), "qv_toolmenu"), menuBefore);
}

// The rows after fixture::WideIntermediateIdSql.
const std::string WideIdMessage = "A menu id in 'qv_toolmenu' is outside the 32-bit range: 4294967316.";
const Rows WideIdRows{{11, 0},  {12, 0},          {20, 12},         {21, 11},
                      {25, 20}, {30, 4294967316}, {31, 4294967316}, {4294967316, 11}};

TEST_F(ColorMenuRestoreServiceTest, AnIdBeyond32BitsIsAnErrorAndChangesNothing) {
    const fs::path db = Db();
    fixture::CreateColorMenuDatabase(db);
    fixture::ExecuteSql(db, fixture::WideIntermediateIdSql);
    ASSERT_EQ(fixture::MenuRows(db, "qv_toolmenu"), WideIdRows);
    const std::string before = fixture::FileBytes(db);
    const ColorMenuRestoreService service;

    EXPECT_EQ(InvalidDataOf([&] { service.InspectDatabase(db); }), WideIdMessage);
    EXPECT_EQ(InvalidDataOf([&] { service.Restore(db); }), WideIdMessage);
    EXPECT_EQ(fixture::FileBytes(db), before);
    EXPECT_EQ(fixture::MenuRows(db, "qv_toolmenu"), WideIdRows);
    EXPECT_EQ(FolderEntries(_dir.Path()), std::set<std::string>{"menu.db"});
}

TEST_F(ColorMenuRestoreInterleavedTest, AnIdBeyond32BitsAfterTheInspectionRollsBackAndKeepsTheBackup) {
    const fs::path db = Db();
    fixture::CreateColorMenuDatabase(db);
    // The count of intermediate nodes stays, so only the id itself can stop the restore.
    const auto service = WithWriterAfterInspection(std::chrono::milliseconds(5000), [](const fs::path& file) {
        fixture::ExecuteSql(file, fixture::WideIntermediateIdSql);
    });
    EXPECT_EQ(InvalidDataOf([&] { service.Restore(db); }), WideIdMessage);
    EXPECT_EQ(fixture::MenuRows(db, "qv_toolmenu"), WideIdRows);
    EXPECT_EQ(fixture::MenuRows(db, "qv_toolmenu_default"), (Rows{{11, 0}, {50, 11}, {60, 50}}));
    EXPECT_EQ(fixture::MigrationRowCount(db), 1);
    EXPECT_FALSE(fs::exists(db.string() + "-journal"));
    const auto backups = fixture::BackupFiles(_dir.Path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(fixture::MenuRows(backups.front(), "qv_toolmenu"), WideIdRows);
}

// A number the restore works with, stored as something other than an
// integer: SQLite would hand it over converted (20.5 as 20, 'abc' as 0, the
// blob "20" as 20), naming another row.
struct WrongTypeCase {
    const char* Name;
    enum Place { Id, ParentId, Count } Where;
    std::string Value; // SQL literal
    std::string TypeName;
    std::string Schema = fixture::ColorMenuSchema;
};

void PrintTo(const WrongTypeCase& c, std::ostream* os) { *os << c.Name; }

class ColorMenuRestoreWrongTypeTest : public ColorMenuRestoreServiceTest,
                                      public ::testing::WithParamInterface<WrongTypeCase> {};

TEST_P(ColorMenuRestoreWrongTypeTest, FailsLikeAnIdBeyond32BitsAndChangesNothing) {
    const WrongTypeCase& c = GetParam();
    const fs::path db = Db();
    if (c.Where == WrongTypeCase::Count) {
        fixture::CreateDatabase(db,
                                "CREATE TABLE counts (value INTEGER); INSERT INTO counts VALUES (" + c.Value + ");");
        Connection connection(db, OpenMode::ReadOnly);
        EXPECT_EQ(
            InvalidDataOf([&] { ColorMenuRestoreService::ExecuteScalarInt(connection, "SELECT value FROM counts"); }),
            "A count is stored as " + c.TypeName + ", not as an integer.");
        return;
    }
    // Id: the group under the colour root has the odd id, and an unrelated
    // entry 20 with a child of its own stands where the converted id points.
    // ParentId: an ordinary group 20 with a child, and an entry whose parent
    // id is the odd value.
    const std::string rows =
        c.Where == WrongTypeCase::Id
            ? "INSERT INTO qv_toolmenu VALUES (11, 0, 'Colour'), (" + c.Value + ", 11, 'group'), (500, " + c.Value +
                  ", 'shade'), (20, 5, 'unrelated'), (600, 20, 'child of unrelated');"
            : "INSERT INTO qv_toolmenu VALUES (11, 0, 'Colour'), (20, 11, 'group'), (500, 20, 'shade'), (600, " +
                  c.Value + ", 'odd');";
    fixture::CreateDatabase(db, c.Schema + rows);
    {
        Connection check(db, OpenMode::ReadOnly);
        velquist::utils::sqlite::Statement types(
            check, c.Where == WrongTypeCase::Id ? "SELECT typeof(id) FROM qv_toolmenu WHERE title = 'group'"
                                                : "SELECT typeof(parentid) FROM qv_toolmenu WHERE id IN (500, 600) "
                                                  "AND typeof(parentid) <> 'integer'");
        ASSERT_TRUE(types.Step());
        ASSERT_EQ(types.ColumnText(0), c.TypeName) << "the case does not store what it says";
    }
    const std::string before = fixture::FileBytes(db);
    const std::string message = std::string(c.Where == WrongTypeCase::Id ? "A menu id" : "A parent id") +
                                " in 'qv_toolmenu' is stored as " + c.TypeName + ", not as an integer.";
    const ColorMenuRestoreService service;

    EXPECT_EQ(InvalidDataOf([&] { service.InspectDatabase(db); }), message);
    EXPECT_EQ(InvalidDataOf([&] { service.Restore(db); }), message);
    // Nothing written, no backup: the failure comes before the first change.
    EXPECT_EQ(fixture::FileBytes(db), before);
    EXPECT_EQ(FolderEntries(_dir.Path()), std::set<std::string>{"menu.db"});
    EXPECT_EQ(fixture::MigrationRowCount(db), 1);
}

// Where the parent ids have no declared type, the text '20' ties entry 500 to
// group 20 in the inspection, while the move compares it with the number 20
// and leaves it under the deleted group.
const std::string UntypedParentIdSchema =
    "CREATE TABLE qv_update_migrations (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
    "CREATE TABLE qv_toolmenu (id INTEGER, parentid, title TEXT);"
    "CREATE TABLE qv_toolmenu_default (id INTEGER, parentid, title TEXT);"
    "INSERT INTO qv_update_migrations (name) VALUES ('color second menu');";

INSTANTIATE_TEST_SUITE_P(Values, ColorMenuRestoreWrongTypeTest,
                         ::testing::Values(WrongTypeCase{"RealId", WrongTypeCase::Id, "20.5", "real"},
                                           WrongTypeCase{"TextId", WrongTypeCase::Id, "'abc'", "text"},
                                           WrongTypeCase{"BlobId", WrongTypeCase::Id, "x'3230'", "blob"},
                                           WrongTypeCase{"RealParentId", WrongTypeCase::ParentId, "20.5", "real"},
                                           WrongTypeCase{"TextParentId", WrongTypeCase::ParentId, "'abc'", "text"},
                                           WrongTypeCase{"BlobParentId", WrongTypeCase::ParentId, "x'3230'", "blob"},
                                           WrongTypeCase{"TextParentIdInAnUntypedColumn", WrongTypeCase::ParentId,
                                                         "'20'", "text", UntypedParentIdSchema},
                                           WrongTypeCase{"RealCount", WrongTypeCase::Count, "20.5", "real"},
                                           WrongTypeCase{"TextCount", WrongTypeCase::Count, "'abc'", "text"},
                                           WrongTypeCase{"BlobCount", WrongTypeCase::Count, "x'3230'", "blob"}),
                         [](const ::testing::TestParamInfo<WrongTypeCase>& info) { return info.param.Name; });

// The one scalar read: the first column of the first row, held to its
// storage class; a statement without rows is SQLite's generic error.
TEST_F(ColorMenuRestoreServiceTest, AScalarIsTheFirstValueOfTheFirstRowAndNoRowIsAnError) {
    const fs::path db = Db();
    fixture::CreateDatabase(db, "CREATE TABLE counts (value INTEGER, other TEXT);"
                                "INSERT INTO counts VALUES (7, 'x'), (8, 'y');");
    Connection connection(db, OpenMode::ReadOnly);
    EXPECT_EQ(ColorMenuRestoreService::ExecuteScalarInt(connection, "SELECT value, other FROM counts ORDER BY value"),
              7);
    EXPECT_EQ(ColorMenuRestoreService::ExecuteScalarInt(connection, "SELECT value FROM counts WHERE other = @other",
                                                        {{"@other", std::string("y")}}),
              8);
    try {
        ColorMenuRestoreService::ExecuteScalarInt(connection, "SELECT value FROM counts WHERE value > 8");
        ADD_FAILURE() << "a value without a row";
    } catch (const SqliteError& e) {
        EXPECT_STREQ(e.what(), "The statement returned no rows.");
        EXPECT_EQ(e.ResultCode(), SQLITE_ERROR);
    }
}

TEST_F(ColorMenuRestoreServiceTest, AWronglyTypedIdInTheDefaultMenuIsFoundToo) {
    const fs::path db = Db();
    fixture::CreateColorMenuDatabase(db);
    fixture::ExecuteSql(db, "UPDATE qv_toolmenu_default SET id = 50.5 WHERE id = 50;"
                            "UPDATE qv_toolmenu_default SET parentid = 50.5 WHERE parentid = 50;");
    const std::string before = fixture::FileBytes(db);
    const std::string message = "A menu id in 'qv_toolmenu_default' is stored as real, not as an integer.";
    EXPECT_EQ(InvalidDataOf([&] { ColorMenuRestoreService().InspectDatabase(db); }), message);
    EXPECT_EQ(InvalidDataOf([&] { ColorMenuRestoreService().Restore(db); }), message);
    EXPECT_EQ(fixture::FileBytes(db), before);
}

TEST_F(ColorMenuRestoreInterleavedTest, AWronglyTypedIdAfterTheInspectionRollsBackAndKeepsTheBackup) {
    const fs::path db = Db();
    fixture::CreateColorMenuDatabase(db);
    // Group 20 turns into 20.5 and an unrelated 20 with a child appears: the
    // number of intermediate nodes stays, so only the type can stop the restore.
    const auto service = WithWriterAfterInspection(std::chrono::milliseconds(5000), [](const fs::path& file) {
        fixture::ExecuteSql(file, fixture::RealIntermediateIdSql);
    });
    const std::string message = "A menu id in 'qv_toolmenu' is stored as real, not as an integer.";
    EXPECT_EQ(InvalidDataOf([&] { service.Restore(db); }), message);
    // As the writer left them; 20.5 reads as 20 here, sorted after the new 20.
    const Rows after = fixture::MenuRows(db, "qv_toolmenu");
    EXPECT_EQ(after, (Rows{{11, 0}, {12, 0}, {20, 12}, {20, 11}, {21, 11}, {25, 20}, {30, 20}, {31, 20}}));
    EXPECT_EQ(fixture::MenuRows(db, "qv_toolmenu_default"), (Rows{{11, 0}, {50, 11}, {60, 50}}));
    EXPECT_EQ(fixture::MigrationRowCount(db), 1);
    EXPECT_FALSE(fs::exists(db.string() + "-journal"));
    const auto backups = fixture::BackupFiles(_dir.Path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(fixture::MenuRows(backups.front(), "qv_toolmenu"), after);
}

TEST_F(ColorMenuRestoreInterleavedTest, TheBackupWaitsForAWriterThatLetsGoWithinTheBusyTimeOut) {
    const fs::path db = Db();
    fixture::CreateColorMenuDatabase(db);
    std::unique_ptr<Connection> writer;
    std::thread release;
    const auto service = WithWriterAfterInspection(std::chrono::milliseconds(5000), [&](const fs::path& file) {
        writer = std::make_unique<Connection>(file, OpenMode::ReadWrite);
        writer->Execute("BEGIN EXCLUSIVE"); // no reader, the backup included, gets in
        release = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            writer->Execute("COMMIT");
        });
    });
    const auto result = service.Restore(db);
    release.join();
    EXPECT_TRUE(result.Changed);
    EXPECT_EQ(fixture::MigrationRowCount(result.BackupPath), 1);
    EXPECT_EQ(fixture::MigrationRowCount(db), 0);
}

TEST_F(ColorMenuRestoreInterleavedTest, ABackupThatCannotReadFailsAndLeavesNoPartialFile) {
    const fs::path db = Db();
    fixture::CreateColorMenuDatabase(db);
    const std::string before = fixture::FileBytes(db);
    std::unique_ptr<Connection> writer;
    const auto service = WithWriterAfterInspection(std::chrono::milliseconds(50), [&](const fs::path& file) {
        writer = std::make_unique<Connection>(file, OpenMode::ReadWrite);
        writer->Execute("BEGIN EXCLUSIVE");
    });
    EXPECT_EQ(ErrorOf([&] { service.Restore(db); }), "database is locked");
    writer->Execute("ROLLBACK");
    EXPECT_TRUE(fixture::BackupFiles(_dir.Path()).empty());
    EXPECT_EQ(fixture::FileBytes(db), before);
}

// A restore in a child process whose files may not grow beyond 64 KiB, on a
// database of about 300 KiB: the backup copy fails like a full disk when the
// limit's signal is ignored, and the signal ends the process in the middle of
// the copy when it is not.
class ColorMenuRestoreBackupLimitTest : public ColorMenuRestoreServiceTest {
protected:
    void SetUp() override {
        fixture::CreateColorMenuDatabase(Db());
        fixture::ExecuteSql(Db(), "CREATE TABLE padding (data BLOB);"
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                                  "INSERT INTO padding SELECT randomblob(1000) FROM n;");
        ASSERT_GT(fs::file_size(Db()), 4 * FileSizeLimit);
        _before = fixture::FileBytes(Db());
    }

    // The child's wait status.
    int RestoreInLimitedChild(bool ignoreLimitSignal) {
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            const rlimit limit{FileSizeLimit, FileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, ignoreLimitSignal ? SIG_IGN : SIG_DFL);
            try {
                ColorMenuRestoreService().Restore(Db());
            } catch (const SqliteError&) {
                ::_exit(1);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        return status;
    }

    static constexpr rlim_t FileSizeLimit = 64 * 1024;
    std::string _before;
};

TEST_F(ColorMenuRestoreBackupLimitTest, ABackupThatFailsLeavesNoFileBehind) {
    const int status = RestoreInLimitedChild(true);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the restore did not fail with SQLite's error";
    // No backup, no partial copy, no journal of either.
    EXPECT_EQ(FolderEntries(_dir.Path()), std::set<std::string>{"menu.db"});
    EXPECT_EQ(fixture::FileBytes(Db()), _before);
}

TEST_F(ColorMenuRestoreBackupLimitTest, ABackupCutShortByTheEndOfTheProcessIsNotNamedLikeAFinishedOne) {
    const int status = RestoreInLimitedChild(false);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    for (const std::string& name : FolderEntries(_dir.Path())) {
        if (name == "menu.db") continue;
        EXPECT_NE(name.find(std::string(ColorMenuRestoreService::PartialBackupSuffix)), std::string::npos) << name;
    }
    EXPECT_EQ(fixture::FileBytes(Db()), _before);

    // The next restore writes a finished backup of its own beside what was left.
    const ColorMenuRestoreResult result = ColorMenuRestoreService().Restore(Db());
    EXPECT_TRUE(result.Changed);
    EXPECT_EQ(fs::path(result.BackupPath).extension(), ".db");
    EXPECT_EQ(fixture::IntegrityCheck(result.BackupPath), "ok");
    EXPECT_EQ(fixture::MigrationRowCount(result.BackupPath), 1);
}

TEST_F(ColorMenuRestoreBackupLimitTest, TheNextBackupRemovesThePartFilesAKilledOneLeftAndNothingElse) {
    ASSERT_TRUE(WIFSIGNALED(RestoreInLimitedChild(false)));
    std::set<std::string> leftovers = FolderEntries(_dir.Path());
    leftovers.erase("menu.db");
    const std::string partial(ColorMenuRestoreService::PartialBackupSuffix);
    ASSERT_EQ(leftovers.size(), 2u) << "the copy and its journal";
    for (const std::string& name : leftovers) {
        ASSERT_TRUE(ColorMenuRestoreService::IsPartialBackupFile(name, "menu.db")) << name;
    }
    ASSERT_EQ(std::count_if(leftovers.begin(), leftovers.end(),
                            [&](const std::string& name) { return name.ends_with(partial + "-journal"); }),
              1);

    // Names that are not part files of this database's backups stay.
    const std::set<std::string> others{"menu.backup_20250302_140509123.db",          // a finished backup
                                       "other.backup_20250302_140509123.db.partial", // another database's
                                       "menu.backup_20250302_140509123.sqlite.partial",
                                       "menu.backup_2025_1.db.partial",
                                       "menu.backup_20250302_140509123.db.partial.txt",
                                       "menu.backup_20250302_140509123.db.partial-journal.old",
                                       "menu.db.partial",
                                       "menu.db-journal.partial",
                                       "notes.txt"};
    for (const std::string& name : others) {
        EXPECT_FALSE(ColorMenuRestoreService::IsPartialBackupFile(name, "menu.db")) << name;
        std::ofstream(_dir.Path() / name) << "keep";
    }
    // A folder with a part file's name is nothing a backup wrote: it stays.
    fs::create_directory(_dir.Path() / "menu.backup_20240101_000000000.db.partial-wal");

    const ColorMenuRestoreResult result = ColorMenuRestoreService().Restore(Db());
    ASSERT_TRUE(result.Changed);
    std::set<std::string> expected = others;
    expected.insert(
        {"menu.db", fs::path(result.BackupPath).filename().string(), "menu.backup_20240101_000000000.db.partial-wal"});
    EXPECT_EQ(FolderEntries(_dir.Path()), expected);
    for (const std::string& name : others) {
        EXPECT_EQ(fixture::FileBytes(_dir.Path() / name), "keep") << name;
    }
}

TEST(ColorMenuRestorePartFiles, NamesOfTheBackupsOfOneDatabase) {
    struct Case {
        const char* Name;
        bool Partial;
    };
    for (const Case& c :
         {Case{"scan.backup_20250302_140509123.db.partial", true},
          Case{"scan.backup_20250302_140509123.db.partial-journal", true},
          Case{"scan.backup_20250302_140509123.db.partial-wal", true},
          Case{"scan.backup_20250302_140509123.db.partial-shm", true}, Case{"scan.backup_20250302_140509123.db", false},
          Case{"scan.backup_20250302_140509123.db-journal", false},
          Case{"scan.backup_20250302_140509123.db.partial-journal2", false},
          Case{"scan.backup_20250302_14050912.db.partial", false},
          Case{"scan.backup_2025030a_140509123.db.partial", false},
          Case{"scan.backup_20250302-140509123.db.partial", false},
          Case{"scan.backup_20250302_140509123.DB.partial", false},
          Case{"scans.backup_20250302_140509123.db.partial", false},
          Case{"xscan.backup_20250302_140509123.db.partial", false}, Case{"scan.db.partial", false}}) {
        EXPECT_EQ(ColorMenuRestoreService::IsPartialBackupFile(c.Name, "scan.db"), c.Partial) << c.Name;
    }
    // The backups of a database named ".db".
    EXPECT_TRUE(ColorMenuRestoreService::IsPartialBackupFile(".backup_20250302_140509123.db.partial", ".db"));
    EXPECT_TRUE(ColorMenuRestoreService::IsPartialBackupFile(".backup_20250302_140509123.db.partial-wal", ".db"));
    EXPECT_FALSE(ColorMenuRestoreService::IsPartialBackupFile("scan.backup_20250302_140509123.db.partial", ".db"));
    EXPECT_FALSE(ColorMenuRestoreService::IsPartialBackupFile(".db.backup_20250302_140509123.partial", ".db"));
}

// What the path check makes of a file name (the file is a fixture database
// unless the case says otherwise).
struct PathCase {
    const char* Name;
    std::string FileName;
    enum Kind { Database, Folder, Missing } Made;
    std::string Error; // empty: accepted
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.Name; }

class ColorMenuRestorePathTest : public ColorMenuRestoreServiceTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ColorMenuRestorePathTest, ChecksThePath) {
    const PathCase& c = GetParam();
    const fs::path path = Db(c.FileName);
    if (c.Made == PathCase::Database) {
        fixture::CreateColorMenuDatabase(path);
    } else if (c.Made == PathCase::Folder) {
        fs::create_directories(path);
    }
    const ColorMenuRestoreService service;
    if (c.Error.empty()) {
        EXPECT_EQ(service.InspectDatabase(path), (ColorMenuRestoreInspection{true, 2, 3}));
        const auto result = service.Restore(path);
        EXPECT_TRUE(result.Changed);
        EXPECT_EQ(fs::path(result.BackupPath).parent_path(), _dir.Path());
        EXPECT_TRUE(fs::is_regular_file(result.BackupPath));
        // The backup keeps the database's extension last.
        EXPECT_TRUE(result.BackupPath.ends_with(c.FileName.substr(c.FileName.rfind('.')))) << result.BackupPath;
        EXPECT_EQ(fixture::MigrationRowCount(path), 0);
        // Nothing beside the file picked up a part of its name as an option.
        for (const auto& entry : fs::directory_iterator(_dir.Path())) {
            EXPECT_TRUE(entry.path() == path || entry.path() == fs::path(result.BackupPath)) << entry.path();
        }
    } else {
        EXPECT_EQ(ErrorOf([&] { service.InspectDatabase(path); }), c.Error);
        EXPECT_EQ(ErrorOf([&] { service.Restore(path); }), c.Error);
    }
}

const std::string Missing(ColorMenuRestoreService::FileMissingMessage);
const std::string WrongType(ColorMenuRestoreService::WrongExtensionMessage);

INSTANTIATE_TEST_SUITE_P(Paths, ColorMenuRestorePathTest,
                         ::testing::Values(PathCase{"UpperCaseExtension", "MENU.DB", PathCase::Database, ""},
                                           PathCase{"OnlyTheExtension", ".db", PathCase::Database, ""},
                                           PathCase{"QueryAndFragmentCharacters", "a?mode=ro&vfs=x#b.db",
                                                    PathCase::Database, ""},
                                           PathCase{"SqliteExtension", "menu.sqlite", PathCase::Database, WrongType},
                                           PathCase{"BackupSuffix", "menu.db.bak", PathCase::Database, WrongType},
                                           PathCase{"NoExtension", "menu", PathCase::Database, WrongType},
                                           PathCase{"Folder", "folder.db", PathCase::Folder, Missing},
                                           PathCase{"MissingFile", "missing.db", PathCase::Missing, Missing}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.Name; });

TEST(ColorMenuRestorePathRule, BlankPathsAreMissingFilesCarryingThePath) {
    for (const std::string path : {"", "   ", "\t"}) {
        try {
            ColorMenuRestoreService::ValidateDatabasePath(path);
            ADD_FAILURE() << "accepted '" << path << "'";
        } catch (const velquist::platform::FileNotFoundError& e) {
            EXPECT_STREQ(e.what(), "The selected database file does not exist.");
            EXPECT_EQ(e.Path(), path);
        }
    }
    EXPECT_THROW(ColorMenuRestoreService::ValidateDatabasePath("/no/such/folder/menu.sqlite"),
                 velquist::platform::FileNotFoundError);
}

// The extension is what follows the name's last dot, compared ignoring case;
// a name that is all extension has one.
TEST(ColorMenuRestorePathRule, TheExtensionIsWhatFollowsTheLastDot) {
    aria2test::TempDir dir;
    const std::string refused(ColorMenuRestoreService::WrongExtensionMessage);
    const std::pair<std::string, bool> cases[] = {
        {".db", true},      {"a.db", true},     {"MENU.DB", true}, {".DB", true},        {".dB", true},
        {"..db", true},     {"a b.c.db", true}, {"db", false},     {"adb", false},       {"a.db.txt", false},
        {".db.bak", false}, {"a.", false},      {"a.db.", false},  {".", false},         {"a.sqlite", false},
        {".db-wal", false}, {"a.d b", false},   {"a._db", false},  {".sqlite.db", true}, {"a..db", true},
    };
    for (const auto& [name, accepted] : cases) {
        const fs::path file = dir.Path() / name;
        if (name != ".") {
            std::ofstream(file) << "not read by the rule";
            ASSERT_TRUE(fs::is_regular_file(file)) << name;
        }
        const auto error = ErrorOf([&] { ColorMenuRestoreService::ValidateDatabasePath(file); });
        if (accepted) {
            EXPECT_EQ(error, std::nullopt) << name;
        } else if (name == ".") {
            EXPECT_EQ(error, std::string(ColorMenuRestoreService::FileMissingMessage)); // the folder itself
        } else {
            EXPECT_EQ(error, refused) << name;
            EXPECT_EQ(InvalidDataOf([&] { ColorMenuRestoreService::ValidateDatabasePath(file); }), refused) << name;
        }
    }
}

TEST(ColorMenuRestoreBackupName, StampsTheLocalTimeBetweenStemAndExtension) {
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::tm at{};
    at.tm_year = 2025 - 1900;
    at.tm_mon = 2;
    at.tm_mday = 2;
    at.tm_hour = 14;
    at.tm_min = 5;
    at.tm_sec = 9;
    const auto time = std::chrono::system_clock::from_time_t(::timegm(&at)) + std::chrono::milliseconds(123);
    EXPECT_EQ(ColorMenuRestoreService::BackupFileName("scan.db", time), fs::path("scan.backup_20250302_140509123.db"));
    EXPECT_EQ(ColorMenuRestoreService::BackupFileName("MENU.DB", time - std::chrono::milliseconds(123)),
              fs::path("MENU.backup_20250302_140509000.DB"));
    // A name that is all extension keeps it last, as any database's backup.
    EXPECT_EQ(ColorMenuRestoreService::BackupFileName(".db", time), fs::path(".backup_20250302_140509123.db"));
    if (oldTz) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST(ColorMenuRestoreStatements, TextsPutOnlyTheFixedTableNamesInBrackets) {
    EXPECT_EQ(ColorMenuRestoreService::IntermediateNodeIdsSql("qv_toolmenu"),
              "SELECT DISTINCT parent.id\nFROM [qv_toolmenu] AS parent\nWHERE parent.parentid = @rootParentId\n"
              "  AND EXISTS (\n      SELECT 1\n      FROM [qv_toolmenu] AS child\n"
              "      WHERE child.parentid = parent.id\n  )\nORDER BY parent.id");
    EXPECT_EQ(ColorMenuRestoreService::ChildNodeCountSql("qv_toolmenu_default"),
              "SELECT COUNT(1)\nFROM [qv_toolmenu_default] AS child\nWHERE child.parentid IN (\n"
              "    SELECT parent.id\n    FROM [qv_toolmenu_default] AS parent\n"
              "    WHERE parent.parentid = @rootParentId\n      AND EXISTS (\n          SELECT 1\n"
              "          FROM [qv_toolmenu_default] AS nestedChild\n"
              "          WHERE nestedChild.parentid = parent.id\n      )\n)");
    EXPECT_EQ(ColorMenuRestoreService::MoveChildrenSql("qv_toolmenu"),
              "UPDATE [qv_toolmenu] SET parentid = @rootParentId WHERE parentid = @parentId");
    EXPECT_EQ(ColorMenuRestoreService::DeleteNodeSql("qv_toolmenu"), "DELETE FROM [qv_toolmenu] WHERE id = @parentId");
}

// A restore in a child process, killed with SIGKILL where the stage hook
// pauses it.
class ColorMenuRestoreCrashTest : public ColorMenuRestoreServiceTest,
                                  public ::testing::WithParamInterface<ColorMenuRestoreStage> {};

TEST_P(ColorMenuRestoreCrashTest, AKilledRestoreLeavesTheOriginalRows) {
    const ColorMenuRestoreStage stage = GetParam();
    const fs::path db = Db();
    fixture::CreateColorMenuDatabase(db);
    // Enough rows that the moves spill changed pages into the file before the commit.
    fixture::ExecuteSql(db, "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 30999) "
                            "INSERT INTO qv_toolmenu SELECT i, 20, hex(randomblob(64)) FROM n;");
    const Rows menuBefore = fixture::MenuRows(db, "qv_toolmenu");
    const std::string before = fixture::FileBytes(db);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ColorMenuRestoreOptions options;
        options.StageReached = [&](ColorMenuRestoreStage reached) {
            if (reached == stage) {
                const char byte = 1;
                (void)!::write(ready[1], &byte, 1);
                for (;;) {
                    ::pause();
                }
            }
        };
        try {
            ColorMenuRestoreService(options).Restore(db);
        } catch (...) {}
        ::_exit(3);
    }
    ::close(ready[1]);
    char byte = 0;
    const auto got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    ASSERT_EQ(got, 1) << "the child ended before its pause";

    const bool inTransaction = stage == ColorMenuRestoreStage::RowsChanged;
    const fs::path journal = db.string() + "-journal";
    if (inTransaction) {
        EXPECT_TRUE(fs::exists(journal)) << "the child is not inside its transaction";
        // The moves did not fit the page cache: changed pages are in the file already.
        EXPECT_NE(fixture::FileBytes(db), before);
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    if (inTransaction) {
        // The hot journal of the killed transaction is still there.
        EXPECT_TRUE(fs::exists(journal));
    } else {
        EXPECT_EQ(fixture::FileBytes(db), before);
    }
    // The next connection rolls the file back to its last commit.
    EXPECT_EQ(fixture::IntegrityCheck(db), "ok");
    EXPECT_EQ(fixture::MenuRows(db, "qv_toolmenu"), menuBefore);
    EXPECT_EQ(fixture::MigrationRowCount(db), 1);
    // The backup was complete before the kill.
    const auto backups = fixture::BackupFiles(_dir.Path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(fixture::IntegrityCheck(backups.front()), "ok");
    EXPECT_EQ(fixture::MenuRows(backups.front(), "qv_toolmenu"), menuBefore);

    // And the restore can simply be run again.
    EXPECT_TRUE(ColorMenuRestoreService().Restore(db).Changed);
    EXPECT_EQ(fixture::MigrationRowCount(db), 0);
}

INSTANTIATE_TEST_SUITE_P(Stages, ColorMenuRestoreCrashTest,
                         ::testing::Values(ColorMenuRestoreStage::BackupWritten, ColorMenuRestoreStage::RowsChanged),
                         [](const ::testing::TestParamInfo<ColorMenuRestoreStage>& info) {
                             return info.param == ColorMenuRestoreStage::BackupWritten ? std::string("AfterBackup")
                                                                                       : std::string("InTransaction");
                         });

} // namespace
