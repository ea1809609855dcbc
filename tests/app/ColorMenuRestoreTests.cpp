#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

#include <QPromise>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "AppTestSupport.h"
#include "ColorMenuFixture.h"
#include "RecordingMessageBox.h"
#include "Services/FilePicker.h"
#include "ViewModels/ColorMenuRestoreViewModel.h"
#include "Views/Pages.h"
#include "velquist/core/Services/ColorMenuRestoreService.h"
#include "velquist/core/Services/Logging.h"

namespace {

namespace fs = std::filesystem;
using velquist::messagebox::MessageBoxButtons;
using velquist::messagebox::MessageBoxIcon;
using velquist::messagebox::MessageBoxResult;
using velquist::services::ColorMenuRestoreOptions;
using velquist::services::ColorMenuRestoreService;
using velquist::services::FileDialogPicker;
using velquist::services::FilePickerOptions;
using velquist::services::IFilePicker;
using velquist::testsupport::FindItems;
using velquist::testsupport::RecordingMessageBox;
using velquist::testsupport::WaitUntil;
using velquist::viewmodels::ColorMenuRestoreViewModel;
namespace fixture = velquist::testing;

// Answers with the next scripted choice: files, a cancel (no files) or a failure.
class FakePicker final : public IFilePicker {
public:
    QFuture<QList<QUrl>> OpenFilePickerAsync(const FilePickerOptions& options) override {
        opened.push_back(options);
        QPromise<QList<QUrl>> promise;
        promise.start();
        if (fail) {
            promise.setException(std::make_exception_ptr(std::runtime_error("no dialog")));
        } else {
            promise.addResult(next);
        }
        promise.finish();
        return promise.future();
    }
    void Choose(const fs::path& file) { next = {QUrl::fromLocalFile(QString::fromStdString(file.string()))}; }

    QList<QUrl> next;
    bool fail = false;
    std::vector<FilePickerOptions> opened;
};

// Error lines of the program's log that hold text.
size_t LogLines(const std::string& text) {
    size_t count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(velquist::testsupport::TestProgramFolder() / "logs", ec)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            if (line.find(" Error ") != std::string::npos && line.find(text) != std::string::npos) ++count;
        }
    }
    return count;
}

const QString NoFile = QStringLiteral("No database selected.");
const QString NoRestore = QStringLiteral("This database does not need to be restored.");
const QString Ready = QStringLiteral("Ready to restore 2 intermediate nodes and 3 menu items.");
const QString Title = QStringLiteral("Color menu restore");

class ColorMenuRestoreTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Make();
    }
    void Make(ColorMenuRestoreOptions options = {}) {
        vm = std::make_shared<ColorMenuRestoreViewModel>(
            nullptr, std::make_shared<ColorMenuRestoreService>(options), boxes,
            velquist::logging::GetLogger("ColorMenuRestoreViewModel"), picker);
    }
    fs::path Folder() const { return fs::path(dir.path().toStdString()); }
    fs::path Fixture(const std::string& name = "scan.db") const {
        const fs::path path = Folder() / name;
        fixture::CreateColorMenuDatabase(path);
        return path;
    }
    // Runs a flow of the view model to its end.
    static void Await(QFuture<void> flow) {
        ASSERT_TRUE(WaitUntil([&] { return flow.isFinished(); }));
    }
    void Browse(const fs::path& file) {
        picker->Choose(file);
        Await(vm->BrowseDatabaseAsync());
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingMessageBox> boxes = std::make_shared<RecordingMessageBox>();
    std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
    std::shared_ptr<ColorMenuRestoreViewModel> vm;
};

TEST_F(ColorMenuRestoreTest, StartsWithNothingChosenAndOnlyBrowseEnabled) {
    EXPECT_EQ(vm->DatabasePath(), QString());
    EXPECT_EQ(vm->StatusMessage(), NoFile);
    EXPECT_FALSE(vm->IsBusy());
    EXPECT_FALSE(vm->CanRestore());
    EXPECT_TRUE(vm->BrowseDatabaseCommand()->CanExecute());
    EXPECT_FALSE(vm->RestoreCommand()->CanExecute());
    EXPECT_TRUE(picker->opened.empty());
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(ColorMenuRestoreTest, PickerOpensForOneDatabaseFile) {
    Await(vm->BrowseDatabaseAsync());
    ASSERT_EQ(picker->opened.size(), 1u);
    EXPECT_EQ(picker->opened[0].Title, QStringLiteral("Select database"));
    EXPECT_FALSE(picker->opened[0].AllowMultiple);
    EXPECT_EQ(picker->opened[0].FileTypeName, QStringLiteral("SQLite database"));
    EXPECT_EQ(picker->opened[0].Patterns, QStringList{QStringLiteral("*.db")});
}

// Nothing usable chosen: the page stays as it was.
TEST_F(ColorMenuRestoreTest, CancelledNonLocalOrFailedPicksChangeNothing) {
    const fs::path db = Fixture();
    Browse(db);
    ASSERT_EQ(vm->StatusMessage(), Ready);
    const QString path = vm->DatabasePath();
    for (const auto& pick : {QList<QUrl>{}, QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/scan.db"))}}) {
        picker->next = pick;
        Await(vm->BrowseDatabaseAsync());
        EXPECT_EQ(vm->DatabasePath(), path);
        EXPECT_EQ(vm->StatusMessage(), Ready);
        EXPECT_TRUE(vm->CanRestore());
    }
    picker->fail = true;
    Await(vm->BrowseDatabaseAsync());
    EXPECT_EQ(vm->DatabasePath(), path);
    EXPECT_EQ(vm->StatusMessage(), Ready);
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(ColorMenuRestoreTest, ADatabaseThatNeedsWorkMakesTheRestoreReady) {
    const fs::path db = Fixture();
    QSignalSpy busy(vm.get(), &ColorMenuRestoreViewModel::IsBusyChanged);
    Browse(db);
    EXPECT_EQ(vm->DatabasePath().toStdString(), db.string());
    EXPECT_EQ(vm->StatusMessage(), Ready);
    EXPECT_TRUE(vm->CanRestore());
    EXPECT_TRUE(vm->RestoreCommand()->CanExecute());
    EXPECT_FALSE(vm->IsBusy());
    EXPECT_EQ(busy.count(), 2); // on for the inspection, off after it
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_EQ(fixture::MigrationRowCount(db), 1);
}

// What an inspection shows: the status line and the box.
struct InspectCase {
    const char* Name;
    std::string FileName;
    std::optional<std::string> Content; // raw bytes instead of the fixture
    std::string ExtraSql;               // run on the fixture
    QString Status;
    MessageBoxIcon Icon; // None: no box
    bool CanRestore;
};

void PrintTo(const InspectCase& c, std::ostream* os) { *os << c.Name; }

class ColorMenuInspectTest : public ColorMenuRestoreTest, public ::testing::WithParamInterface<InspectCase> {};

TEST_P(ColorMenuInspectTest, ShowsTheOutcome) {
    const InspectCase& c = GetParam();
    const fs::path path = Folder() / c.FileName;
    if (c.Content) {
        std::ofstream(path, std::ios::binary) << *c.Content;
    } else {
        fixture::CreateColorMenuDatabase(path);
        if (!c.ExtraSql.empty()) fixture::ExecuteSql(path, c.ExtraSql);
    }
    Browse(path);
    EXPECT_EQ(LogLines("检查颜色菜单数据库失败：" + path.string()), c.Icon == MessageBoxIcon::Error ? 1u : 0u);
    EXPECT_EQ(vm->StatusMessage(), c.Status);
    EXPECT_EQ(vm->CanRestore(), c.CanRestore);
    EXPECT_FALSE(vm->IsBusy());
    if (c.Icon == MessageBoxIcon::None) {
        EXPECT_TRUE(boxes->boxes.empty());
    } else {
        ASSERT_EQ(boxes->boxes.size(), 1u);
        EXPECT_EQ(boxes->boxes[0].Title, Title);
        EXPECT_EQ(boxes->boxes[0].Message, c.Status);
        EXPECT_EQ(boxes->boxes[0].Buttons, MessageBoxButtons::Ok);
        EXPECT_EQ(boxes->boxes[0].Icon, c.Icon);
    }
}

const QString Invalid = QStringLiteral("The selected database cannot be processed.\n");

INSTANTIATE_TEST_SUITE_P(
    Files, ColorMenuInspectTest,
    ::testing::Values(InspectCase{"UpperCaseExtension", "SCAN.DB", std::nullopt, "", Ready, MessageBoxIcon::None, true},
                      InspectCase{"OtherExtension", "scan.sqlite", std::nullopt, "",
                                  Invalid + "Only .db files are supported.", MessageBoxIcon::Error, false},
                      InspectCase{"NotADatabase", "x.db", std::string("plain text\n"), "",
                                  Invalid + "file is not a database", MessageBoxIcon::Error, false},
                      InspectCase{"NoRestoreNeeded", "scan.db", std::nullopt,
                                  "DELETE FROM qv_toolmenu WHERE parentid <> 0;"
                                  "DELETE FROM qv_toolmenu_default WHERE parentid <> 0;",
                                  NoRestore, MessageBoxIcon::Info, false},
                      InspectCase{"MenuTableMissing", "scan.db", std::nullopt, "DROP TABLE qv_toolmenu_default;",
                                  Invalid + "Required table 'qv_toolmenu_default' was not found.",
                                  MessageBoxIcon::Error, false},
                      InspectCase{"IdBeyond32Bits", "scan.db", std::nullopt, fixture::WideIntermediateIdSql,
                                  Invalid + "A menu id in 'qv_toolmenu' is outside the 32-bit range: 4294967316.",
                                  MessageBoxIcon::Error, false},
                      InspectCase{"IdStoredAsReal", "scan.db", std::nullopt, fixture::RealIntermediateIdSql,
                                  Invalid + "A menu id in 'qv_toolmenu' is stored as real, not as an integer.",
                                  MessageBoxIcon::Error, false}),
    [](const ::testing::TestParamInfo<InspectCase>& info) { return info.param.Name; });

TEST_F(ColorMenuRestoreTest, ANoRestoreBoxThatCannotBeShownFailsTheInspection) {
    const fs::path path = Folder() / "scan.db";
    fixture::CreateColorMenuDatabase(path);
    fixture::ExecuteSql(path, "DELETE FROM qv_toolmenu WHERE parentid <> 0;"
                              "DELETE FROM qv_toolmenu_default WHERE parentid <> 0;");
    // Only the information box fails; the error box opens.
    boxes->Fails = [](const RecordingMessageBox::Box& box) {
        return box.Icon == MessageBoxIcon::Info
                   ? std::make_exception_ptr(std::runtime_error("the box has no window to show it over"))
                   : nullptr;
    };
    Browse(path);
    const QString failed = Invalid + "the box has no window to show it over";
    EXPECT_EQ(vm->StatusMessage().toStdString(), failed.toStdString());
    EXPECT_EQ(LogLines("检查颜色菜单数据库失败：" + path.string()), 1u);
    ASSERT_EQ(boxes->boxes.size(), 2u);
    EXPECT_EQ(boxes->boxes[0].Message, NoRestore);
    EXPECT_EQ(boxes->boxes[1].Message, failed);
    EXPECT_EQ(boxes->boxes[1].Icon, MessageBoxIcon::Error);
    EXPECT_FALSE(vm->CanRestore());
    EXPECT_FALSE(vm->IsBusy());
}

TEST_F(ColorMenuRestoreTest, AnsweringNoLeavesEverythingAsItWas) {
    const fs::path db = Fixture();
    Browse(db);
    const std::string before = fixture::FileBytes(db);
    boxes->answers = {MessageBoxResult::No};
    Await(vm->RestoreAsync());
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].Title, Title);
    EXPECT_EQ(boxes->boxes[0].Message, QStringLiteral("The database will be backed up before restoration. Continue?"));
    EXPECT_EQ(boxes->boxes[0].Buttons, MessageBoxButtons::YesNo);
    EXPECT_EQ(boxes->boxes[0].Icon, MessageBoxIcon::Warning);
    EXPECT_EQ(vm->StatusMessage(), Ready);
    EXPECT_TRUE(vm->CanRestore());
    EXPECT_TRUE(vm->RestoreCommand()->CanExecute());
    EXPECT_EQ(fixture::FileBytes(db), before);
    EXPECT_TRUE(fixture::BackupFiles(Folder()).empty());
}

TEST_F(ColorMenuRestoreTest, ConfirmedRestoreReportsCountsAndBackupAndNeedsANewBrowse) {
    const fs::path db = Fixture();
    Browse(db);
    boxes->answers = {MessageBoxResult::Yes};
    Await(vm->RestoreAsync());

    const auto backups = fixture::BackupFiles(Folder());
    ASSERT_EQ(backups.size(), 1u);
    const QString expected = QStringLiteral("Restore completed. Restored 3 menu items and removed 2 intermediate "
                                            "nodes.\nBackup file:\n") +
                             QString::fromStdString(backups[0].string());
    EXPECT_EQ(vm->StatusMessage(), expected);
    ASSERT_EQ(boxes->boxes.size(), 2u);
    EXPECT_EQ(boxes->boxes[1].Message, expected);
    EXPECT_EQ(boxes->boxes[1].Icon, MessageBoxIcon::Info);
    EXPECT_EQ(boxes->boxes[1].Buttons, MessageBoxButtons::Ok);
    EXPECT_FALSE(vm->CanRestore());
    EXPECT_FALSE(vm->RestoreCommand()->CanExecute());
    EXPECT_FALSE(vm->IsBusy());
    EXPECT_EQ(fixture::MigrationRowCount(db), 0);
    EXPECT_EQ(fixture::MigrationRowCount(backups[0]), 1);

    // The same file again: nothing left to do.
    Browse(db);
    EXPECT_EQ(vm->StatusMessage(), NoRestore);
    EXPECT_FALSE(vm->CanRestore());
}

TEST_F(ColorMenuRestoreTest, ARestoreThatFindsTheDatabaseRepairedMeanwhileWritesNoBackup) {
    const fs::path db = Fixture();
    Browse(db);
    fixture::ExecuteSql(db, "DELETE FROM qv_update_migrations WHERE name = 'color second menu';");
    boxes->answers = {MessageBoxResult::Yes};
    Await(vm->RestoreAsync());
    EXPECT_EQ(vm->StatusMessage(), NoRestore);
    ASSERT_EQ(boxes->boxes.size(), 2u);
    EXPECT_EQ(boxes->boxes[1].Message, NoRestore);
    EXPECT_EQ(boxes->boxes[1].Icon, MessageBoxIcon::Info);
    EXPECT_FALSE(vm->CanRestore());
    EXPECT_TRUE(fixture::BackupFiles(Folder()).empty());
}

TEST_F(ColorMenuRestoreTest, AnIdBeyond32BitsFoundByTheRestoreFailsItAndChangesNothing) {
    const fs::path db = Fixture();
    Browse(db);
    ASSERT_TRUE(vm->CanRestore());
    fixture::ExecuteSql(db, fixture::WideIntermediateIdSql);
    const std::string before = fixture::FileBytes(db);
    boxes->answers = {MessageBoxResult::Yes};
    Await(vm->RestoreAsync());

    const QString expected = QStringLiteral("Restore failed. The database was not changed.\n"
                                            "A menu id in 'qv_toolmenu' is outside the 32-bit range: 4294967316.");
    EXPECT_EQ(vm->StatusMessage(), expected);
    ASSERT_EQ(boxes->boxes.size(), 2u);
    EXPECT_EQ(boxes->boxes[1].Message, expected);
    EXPECT_EQ(boxes->boxes[1].Icon, MessageBoxIcon::Error);
    EXPECT_EQ(fixture::FileBytes(db), before);
    EXPECT_EQ(fixture::MenuRows(db, "qv_toolmenu").count(20), 1u);
    EXPECT_TRUE(fixture::BackupFiles(Folder()).empty());
}

TEST_F(ColorMenuRestoreTest, ALockedDatabaseFailsTheRestoreAndStaysUnchanged) {
    ColorMenuRestoreOptions options;
    options.BusyTimeout = std::chrono::milliseconds(50);
    Make(options);
    const fs::path db = Fixture();
    Browse(db);
    const std::string before = fixture::FileBytes(db);
    velquist::utils::sqlite::Connection writer(db, velquist::utils::sqlite::OpenMode::ReadWrite);
    writer.Execute("BEGIN IMMEDIATE");
    boxes->answers = {MessageBoxResult::Yes};
    Await(vm->RestoreAsync());
    writer.Execute("ROLLBACK");
    EXPECT_EQ(LogLines("还原颜色菜单数据库失败：" + db.string()), 1u);

    const QString expected = QStringLiteral("Restore failed. The database was not changed.\ndatabase is locked");
    EXPECT_EQ(vm->StatusMessage(), expected);
    ASSERT_EQ(boxes->boxes.size(), 2u);
    EXPECT_EQ(boxes->boxes[1].Message, expected);
    EXPECT_EQ(boxes->boxes[1].Icon, MessageBoxIcon::Error);
    EXPECT_FALSE(vm->CanRestore());
    EXPECT_FALSE(vm->IsBusy());
    EXPECT_EQ(fixture::FileBytes(db), before);
}

TEST_F(ColorMenuRestoreTest, TheCommandsRefuseASecondStartWhileTheirFlowRuns) {
    const fs::path db = Fixture();
    Browse(db);
    // The confirmation box never answers: the restore command stays running.
    class SilentBox final : public velquist::messagebox::IMessageBoxService {
    public:
        QFuture<MessageBoxResult> ShowAsync(const QString&, const QString&, MessageBoxButtons, MessageBoxIcon,
                                            std::stop_token) override {
            ++shown;
            promise.start();
            return promise.future();
        }
        int shown = 0;
        QPromise<MessageBoxResult> promise;
    };
    auto silent = std::make_shared<SilentBox>();
    auto quiet =
        std::make_shared<ColorMenuRestoreViewModel>(nullptr, std::make_shared<ColorMenuRestoreService>(), silent,
                                                    velquist::logging::GetLogger("ColorMenuRestoreViewModel"), picker);
    Await(quiet->BrowseDatabaseAsync());
    ASSERT_TRUE(quiet->RestoreCommand()->CanExecute());
    QFuture<void> running = quiet->RestoreCommand()->ExecuteAsync();
    EXPECT_FALSE(quiet->RestoreCommand()->CanExecute());
    quiet->RestoreCommand()->Execute();
    EXPECT_EQ(silent->shown, 1);

    silent->promise.addResult(MessageBoxResult::No);
    silent->promise.finish();
    ASSERT_TRUE(WaitUntil([&] { return running.isFinished(); }));
    EXPECT_TRUE(quiet->RestoreCommand()->CanExecute());
}

// The page over the view model.
class ColorMenuRestoreViewTest : public ColorMenuRestoreTest {
protected:
    void Open(QSize size = QSize(900, 600)) {
        view = std::make_unique<velquist::views::ColorMenuRestoreView>(engine, vm);
        window.resize(size);
        view->Item()->setParentItem(window.contentItem());
        view->Item()->setSize(QSizeF(size));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QQuickItem* Find(const char* name) {
        auto items = FindItems(view->Item(), QString::fromLatin1(name));
        return items.isEmpty() ? nullptr : items.first();
    }
    void Click(const char* name) {
        QQuickItem* item = Find(name);
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void TearDown() override {
        view.reset();
        ColorMenuRestoreTest::TearDown();
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<velquist::views::ColorMenuRestoreView> view;
};

TEST_F(ColorMenuRestoreViewTest, BrowsesAndRestoresThroughItsControls) {
    Open();
    EXPECT_EQ(Find("PageViewTitle")->property("text").toString(), Title);
    EXPECT_EQ(Find("DatabaseFileLabel")->property("text").toString(), QStringLiteral("SQLite database"));
    EXPECT_EQ(Find("DatabasePathBox")->property("placeholderText").toString(), NoFile);
    EXPECT_TRUE(Find("DatabasePathBox")->property("readOnly").toBool());
    EXPECT_EQ(Find("StatusLine")->property("text").toString(), NoFile);
    EXPECT_FALSE(Find("RestoreButton")->isEnabled());
    QQuickItem* busy = Find("ColorMenuRestoreBusy");
    EXPECT_FALSE(busy->isVisible());
    EXPECT_EQ(busy->z(), 999);
    QQuickItem* ring = Find("ColorMenuRestoreRing");
    EXPECT_EQ(ring->width(), 88);
    EXPECT_EQ(ring->height(), 88);
    EXPECT_EQ(ring->property("thickness").toReal(), 14);

    const fs::path db = Fixture();
    picker->Choose(db);
    // Each command runs (on) and ends (off).
    QSignalSpy browsed(vm->BrowseDatabaseCommand(), &velquist::viewmodels::AsyncRelayCommand::IsRunningChanged);
    QSignalSpy restored(vm->RestoreCommand(), &velquist::viewmodels::AsyncRelayCommand::IsRunningChanged);
    Click("BrowseButton");
    ASSERT_TRUE(WaitUntil([&] { return browsed.count() == 2; }));
    EXPECT_EQ(Find("DatabasePathBox")->property("text").toString().toStdString(), db.string());
    EXPECT_EQ(Find("StatusLine")->property("text").toString(), Ready);
    ASSERT_TRUE(WaitUntil([&] { return Find("RestoreButton")->isEnabled(); }));

    boxes->answers = {MessageBoxResult::Yes};
    Click("RestoreButton");
    ASSERT_TRUE(WaitUntil([&] { return restored.count() == 2; }));
    EXPECT_TRUE(Find("StatusLine")->property("text").toString().startsWith(QStringLiteral("Restore completed.")));
    EXPECT_FALSE(Find("RestoreButton")->isEnabled());
    EXPECT_FALSE(busy->isVisible());
    EXPECT_EQ(fixture::MigrationRowCount(db), 0);
}

// The real picker of QtQuick.Dialogs opens over its window and a cancel
// answers with no files.
TEST_F(ColorMenuRestoreViewTest, TheDialogPickerOpensAndACancelGivesNoFiles) {
    Open();
    FileDialogPicker dialogPicker(&window);
    // QML items over the window come from its engine.
    QQmlEngine::setContextForObject(&window, engine.rootContext());
    FilePickerOptions options{
        QStringLiteral("Select database"), false, QStringLiteral("SQLite database"), {QStringLiteral("*.db")}};
    QFuture<QList<QUrl>> picked = dialogPicker.OpenFilePickerAsync(options);
    ASSERT_FALSE(picked.isFinished());
    QObject* dialog = dialogPicker.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Select database"));
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList{QStringLiteral("SQLite database (*.db)")});
    ASSERT_TRUE(WaitUntil([&] { return dialog->property("visible").toBool(); }));
    QMetaObject::invokeMethod(dialog, "reject");
    ASSERT_TRUE(WaitUntil([&] { return picked.isFinished(); }));
    EXPECT_TRUE(picked.result().isEmpty());
}

} // namespace
