// The runtime-library page: its rows, the row download through the real aria2c
// from a local HTTP server, the installers (a fake installer program copied in
// under the *.exe names, which records its arguments and writes the registry
// stand-in), both fixes, the region-change restart, the DirectX repair, and
// the grid's sorting and column order.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "App.h"
#include "AppTestSupport.h"
#include "Converters/DashboardConverters.h"
#include "Services/ServiceProvider.h"
#include "Events/Messenger.h"
#include "Events/NetworkChangedEvent.h"
#include "LoopbackPort.h"
#include "Models/RuntimeCheckItemModel.h"
#include "Models/RuntimeItemGridModel.h"
#include "PackageServer.h"
#include "RecordingMessageBox.h"
#include "TestZip.h"
#include "Threading/Background.h"
#include "RuntimeStandIn.h"
#include "ViewModels/RuntimeLibraryViewModel.h"
#include "Views/Pages.h"
#include "velquist/core/Services/DeploymentSettings.h"
#include "velquist/core/Utils/NetworkUtils.h"
#include "velquist/platform/Registry.h"
#include "velquist/platform/WindowsPath.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using velquist::messagebox::MessageBoxButtons;
using velquist::messagebox::MessageBoxIcon;
using velquist::messagebox::MessageBoxResult;
using velquist::models::NetworkEnum;
using velquist::models::RuntimeCheckItemModel;
using velquist::models::RuntimeItemGridModel;
using velquist::testsupport::RecordingMessageBox;
using velquist::testsupport::WaitUntil;
using velquist::viewmodels::RuntimeLibraryOptions;
using velquist::viewmodels::RuntimeLibraryViewModel;

namespace {

using velquist::testsupport::LogText;
using velquist::testsupport::ReadText;

using velquist::testsupport::RuntimeStandIn;
const std::string Vc64Key = RuntimeStandIn::VC10KeyB;
const std::string Vc14Key = RuntimeStandIn::VC14Key;
const std::string MindVisionKey = RuntimeStandIn::MindVisionKey;
const std::string MindVisionLibrary = std::string("C:\\") + RuntimeStandIn::MindVisionLibraryOnDrive;

fs::path StandIn() { return fs::path(std::getenv("VELQUIST_STANDIN_DIR")); }

// Where the stand-in keeps the file the 2013 runtime puts in C:\windows\system32.
fs::path Msvcp120() { return velquist::platform::FromWindowsPath(RuntimeStandIn::Msvcp120); }

void StageKey(const std::string& key) { RuntimeStandIn::CreateMachineKey(key); }

void StageMindVision() {
    StageKey(MindVisionKey);
    RuntimeStandIn::PutFile(MindVisionLibrary);
    RuntimeStandIn::SetFileVersionText(MindVisionLibrary, RuntimeStandIn::MindVisionVersion);
}

class RuntimeLibraryTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override {
        Program = velquist::testsupport::TestProgramFolder() / ("rtpage-program-" + std::to_string(++s_counter));
        fs::remove_all(Program);
        fs::create_directories(Program / "EXE");
        fs::create_symlink(VELQUIST_SYSTEM_ARIA2C, Program / "EXE" / "aria2c");
        Fakes = Program / "fakes";
        fs::create_directories(Fakes);
        ::setenv("VELQUIST_FAKE_INSTALL_DIR", Fakes.c_str(), 1);
        // Nothing installed: an empty registry hive and no system files.
        fs::remove_all(StandIn() / "registry");
        fs::remove_all(StandIn() / "drives");
        fs::remove(StandIn() / "file-versions.json");
        fs::remove(StandIn() / "windows.json");
        Installer = ReadText(VELQUIST_FAKE_RUNTIME_INSTALLER);
        Effects("vcredist_x64.exe", {"key " + Vc64Key});
        Effects("vcredist13_x64.exe", {"file " + Msvcp120().string()});
        Effects("vcredist17_x64.exe", {"key " + Vc14Key});
        Effects("vcredist19_x64.exe", {"key " + Vc14Key});
        Effects("MindVision.exe",
                {"key " + MindVisionKey, "winfile " + MindVisionLibrary,
                 "version " + std::string(RuntimeStandIn::MindVisionVersion) + "|" + MindVisionLibrary});
    }

    void TearDown() override {
        vm.reset();
        ExpectNoQtWarnings::TearDown();
    }

    RuntimeLibraryOptions Options() {
        RuntimeLibraryOptions options;
        options.RpcPort = velquist::testing::FreeLoopbackPort();
        options.Downloads.ProgramFolder = Program;
        options.Region = [this] { return Region; };
        options.Language = [this] { return Language; };
        options.Storage = velquist::utils::StorageSettings::From(velquist::services::DeploymentSettings());
        options.Storage.CdnBaseUrl = Server.Base();
        options.Downloads.AllowedHosts = {"127.0.0.1"};
        options.Downloads.PollInterval = 100ms;
        options.RestartPollInterval = 20ms;
        return options;
    }

    RuntimeLibraryViewModel& Make() {
        vm = std::make_unique<RuntimeLibraryViewModel>(nullptr, Boxes, Options());
        return *vm;
    }

    void Effects(const std::string& exe, const std::vector<std::string>& lines) {
        std::ofstream out(Fakes / (exe + ".effects"));
        for (const auto& line : lines) out << line << "\n";
    }

    // The installer as the user would have copied it into the "EXE" folder.
    void PlaceInstaller(const std::string& exe) {
        fs::copy_file(VELQUIST_FAKE_RUNTIME_INSTALLER, Program / "EXE" / exe, fs::copy_options::overwrite_existing);
    }
    void ServeInstaller(const std::string& exe) { Server.Put("/" + exe, Installer); }
    // Windows runs a downloaded program as it is; the Linux stand-in needs the mode bit.
    void MakeRunnable(const fs::path& file) { fs::permissions(file, fs::perms::owner_all, fs::perm_options::add); }
    // Makes the named installers runnable as their downloads land. A row's
    // download ends on the UI thread (IsDownloading false) before the page plans
    // its install there, so the file is runnable before the install can start.
    void MakeRunnableAsTheyLand(RuntimeLibraryViewModel& page, std::vector<std::string> names) {
        for (int i = 0; i < page.Items()->Count(); ++i) {
            RuntimeCheckItemModel* row = page.ItemAt(i);
            QObject::connect(row, &RuntimeCheckItemModel::IsDownloadingChanged, row, [this, row, names] {
                if (row->IsDownloading()) return;
                for (const auto& name : names) {
                    if (fs::exists(Program / "EXE" / name)) MakeRunnable(Program / "EXE" / name);
                }
            });
        }
    }

    std::vector<std::string> Installs() const {
        std::vector<std::string> lines;
        std::istringstream text(ReadText(Fakes / "installs.log"));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    RuntimeCheckItemModel* Row(const char* name) const {
        for (int i = 0; i < vm->Items()->Count(); ++i) {
            if (vm->ItemAt(i)->Name() == QLatin1String(name)) return vm->ItemAt(i);
        }
        return nullptr;
    }

    static bool Finish(QFuture<void> flow, std::chrono::milliseconds limit = 60s) {
        const bool ended = WaitUntil([&] { return flow.isFinished(); }, limit);
        QCoreApplication::processEvents();
        return ended;
    }

    static int s_counter;
    velquist::testsupport::PackageServer Server;
    fs::path Program;
    fs::path Fakes;
    std::string Installer;
    NetworkEnum Region = NetworkEnum::China;
    std::string Language = "en-US";
    std::shared_ptr<RecordingMessageBox> Boxes = std::make_shared<RecordingMessageBox>();
    std::unique_ptr<RuntimeLibraryViewModel> vm;
};

int RuntimeLibraryTest::s_counter = 0;

} // namespace

// ---- the row model ----

TEST(RuntimeCheckItemModelTest, BusyAndInstalledAnnounceCanInstallBeforeTheirOwnChange) {
    for (const char* property : {"IsBusy", "IsInstalled"}) {
        SCOPED_TRACE(property);
        RuntimeCheckItemModel row;
        std::vector<std::string> notices;
        QObject::connect(&row, &RuntimeCheckItemModel::propertyChanging,
                         [&](const QString& name) { notices.push_back("changing " + name.toStdString()); });
        QObject::connect(&row, &RuntimeCheckItemModel::propertyChanged,
                         [&](const QString& name) { notices.push_back("changed " + name.toStdString()); });
        EXPECT_TRUE(row.CanInstall());
        row.setProperty(property, true);
        EXPECT_FALSE(row.CanInstall());
        const std::string name(property);
        EXPECT_EQ(notices, (std::vector<std::string>{"changing " + name, "changed CanInstall", "changed " + name}));
        notices.clear();
        row.setProperty(property, true);
        EXPECT_TRUE(notices.empty());
    }
}

TEST(RuntimeCheckItemModelTest, SettersAnnounceRealChangesOnly) {
    RuntimeCheckItemModel row;
    int changes = 0;
    QObject::connect(&row, &RuntimeCheckItemModel::propertyChanged, [&](const QString&) { ++changes; });
    row.SetName(QStringLiteral("vcredist_x64"));
    row.SetName(QStringLiteral("vcredist_x64"));
    EXPECT_EQ(changes, 1);
    // Texts compare with case.
    row.SetName(QStringLiteral("VCREDIST_X64"));
    EXPECT_EQ(changes, 2);
    row.SetProgress(std::numeric_limits<double>::quiet_NaN());
    row.SetProgress(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(changes, 3);
    row.SetProgress(50);
    row.SetProgress(50);
    EXPECT_EQ(changes, 4);
    // IsDownloading and RequiredDownload do not touch CanInstall.
    row.SetIsDownloading(true);
    row.SetRequiredDownload(true);
    EXPECT_EQ(changes, 6);
}

// ---- rows and detection ----

TEST_F(RuntimeLibraryTest, TheRowsFollowTheTableAndTheExeFolder) {
    StageKey(Vc14Key);
    PlaceInstaller("vcredist13_x64.exe");
    auto& page = Make();
    ASSERT_EQ(page.Items()->Count(), 5);
    struct Expected {
        const char* Name;
        bool Installed;
        bool RequiredDownload;
        const char* Args;
    };
    const Expected expected[] = {
        {"vcredist_x64", false, true, " /q /norestart"},
        {"vcredist13_x64", false, false, " /q /norestart"},
        {"vcredist17_x64", true, true, " /q /norestart"},
        {"vcredist19_x64", true, true, " /q /norestart"},
        {"MindVision", false, true, ""},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].Name);
        const RuntimeCheckItemModel* row = page.ItemAt(i);
        EXPECT_EQ(row->Name(), QLatin1String(expected[i].Name));
        EXPECT_EQ(row->ObjectKey(), QLatin1String(expected[i].Name) + QStringLiteral(".exe"));
        EXPECT_EQ(row->LocalFileName(), row->ObjectKey());
        EXPECT_EQ(row->IsInstalled(), expected[i].Installed);
        EXPECT_EQ(row->RequiredDownload(), expected[i].RequiredDownload);
        EXPECT_EQ(row->InstallArgs(), QLatin1String(expected[i].Args));
        EXPECT_FALSE(row->IsBusy());
        EXPECT_FALSE(row->IsDownloading());
        EXPECT_EQ(row->Progress(), 0.0);
    }
    EXPECT_TRUE(page.HasMissing());
    EXPECT_FALSE(page.IsLoading());
    EXPECT_TRUE(page.OneClickFixCommand()->CanExecute());
    // An installed component whose installer is missing still offers its download.
    EXPECT_TRUE(page.ItemAt(2)->IsInstalled());
    EXPECT_TRUE(page.ItemAt(2)->RequiredDownload());
}

TEST_F(RuntimeLibraryTest, TheBucketFollowsTheRegion) {
    auto& page = Make();
    EXPECT_EQ(page.GetDownloadUrl(NetworkEnum::China, "vcredist_x64.exe"), Server.Base() + "/vcredist_x64.exe");
    const std::string southEast = page.GetDownloadUrl(NetworkEnum::SouthEast, "vcredist_x64.exe");
    const std::string usEast = page.GetDownloadUrl(NetworkEnum::USEast, "vcredist_x64.exe");
    EXPECT_NE(southEast.find("zadoziruvorid2"), std::string::npos) << southEast;
    EXPECT_EQ(southEast.find("rezudeziradoz"), std::string::npos) << southEast;
    EXPECT_NE(usEast.find("rezudeziradoz"), std::string::npos) << usEast;
    EXPECT_EQ(page.GetDownloadUrl(static_cast<NetworkEnum>(9), "vcredist_x64.exe"), "");
}

TEST_F(RuntimeLibraryTest, RecheckMatchesTheNamesExactly) {
    StageKey(Vc14Key);
    EXPECT_TRUE(RuntimeLibraryViewModel::RecheckInstalled(QStringLiteral("vcredist17_x64")));
    EXPECT_TRUE(RuntimeLibraryViewModel::RecheckInstalled(QStringLiteral("vcredist19_x64")));
    EXPECT_FALSE(RuntimeLibraryViewModel::RecheckInstalled(QStringLiteral("VCREDIST17_X64")));
    EXPECT_FALSE(RuntimeLibraryViewModel::RecheckInstalled(QStringLiteral("vcredist_x64")));
    EXPECT_FALSE(RuntimeLibraryViewModel::RecheckInstalled(QStringLiteral("something else")));
}

TEST_F(RuntimeLibraryTest, AFailingDetectionKeepsTheRowsAndEndsTheLoading) {
    auto& page = Make();
    std::vector<RuntimeCheckItemModel*> before;
    for (int i = 0; i < page.Items()->Count(); ++i) before.push_back(page.ItemAt(i));
    // The MindVision rule reads the library's version, which fails.
    StageKey(MindVisionKey);
    RuntimeStandIn::PutFile(MindVisionLibrary);
    RuntimeStandIn::MakeFileVersionUnreadable(MindVisionLibrary);
    StageKey(Vc64Key);
    const std::string log = LogText();
    page.Refresh();
    EXPECT_FALSE(page.IsLoading());
    ASSERT_EQ(page.Items()->Count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(page.ItemAt(i), before[static_cast<std::size_t>(i)]);
    EXPECT_FALSE(page.ItemAt(0)->IsInstalled());
    EXPECT_NE(LogText().substr(log.size()).find("RuntimeLibraryViewModel refresh failed"), std::string::npos);

    // Failing already in the constructor: an empty list, not loading.
    RuntimeLibraryViewModel second(nullptr, Boxes, Options());
    EXPECT_EQ(second.Items()->Count(), 0);
    EXPECT_FALSE(second.IsLoading());
    EXPECT_FALSE(second.HasMissing());
}

TEST(RuntimeConvertersTest, InstalledFlagToStatusText) {
    EXPECT_EQ(velquist::converters::IsInstalledToStatus(QVariant(true)), QStringLiteral("Installed"));
    EXPECT_EQ(velquist::converters::IsInstalledToStatus(QVariant(false)), QStringLiteral("Not installed"));
    EXPECT_EQ(velquist::converters::IsInstalledToStatus(QVariant(QStringLiteral("true"))), QString());
    EXPECT_EQ(velquist::converters::IsInstalledToStatus(QVariant(1)), QString());
    EXPECT_EQ(velquist::converters::IsInstalledToStatus(QVariant()), QString());
}

// ---- one row ----

TEST_F(RuntimeLibraryTest, DownloadInstallAndRecheckOnlyThatRow) {
    ServeInstaller("vcredist17_x64.exe");
    auto& page = Make();
    RuntimeCheckItemModel* row = Row("vcredist17_x64");
    RuntimeCheckItemModel* twin = Row("vcredist19_x64");
    std::vector<double> progress;
    QObject::connect(row, &RuntimeCheckItemModel::ProgressChanged, [&] { progress.push_back(row->Progress()); });

    QFuture<void> download = page.DownloadItemCommand()->ExecuteAsync(QVariant::fromValue<QObject*>(row));
    EXPECT_EQ(page.CurrentItem(), row);
    ASSERT_TRUE(WaitUntil([&] { return row->IsBusy(); }));
    EXPECT_TRUE(page.IsDownloading());
    EXPECT_FALSE(page.DownloadItemCommand()->CanExecute());
    ASSERT_TRUE(Finish(download));
    EXPECT_EQ(Server.Requests(), std::vector<std::string>{"/vcredist17_x64.exe"});
    EXPECT_EQ(ReadText(Program / "EXE" / "vcredist17_x64.exe"), Installer);
    EXPECT_FALSE(row->RequiredDownload());
    EXPECT_FALSE(row->IsBusy());
    EXPECT_FALSE(row->IsDownloading());
    EXPECT_DOUBLE_EQ(row->Progress(), 100.0);
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 100.0);
    EXPECT_FALSE(page.IsDownloading());
    EXPECT_TRUE(page.DownloadItemCommand()->CanExecute());

    MakeRunnable(Program / "EXE" / "vcredist17_x64.exe");
    QFuture<void> install = page.InstallItemCommand()->ExecuteAsync(QVariant::fromValue<QObject*>(row));
    EXPECT_TRUE(WaitUntil([&] { return row->IsBusy(); }) || install.isFinished());
    ASSERT_TRUE(Finish(install));
    EXPECT_EQ(Installs(), std::vector<std::string>{"vcredist17_x64.exe|/q|/norestart"});
    EXPECT_TRUE(row->IsInstalled());
    EXPECT_FALSE(row->IsBusy());
    // The twin shares the rule but is only detected again by a refresh.
    EXPECT_FALSE(twin->IsInstalled());
    page.Refresh();
    EXPECT_TRUE(Row("vcredist19_x64")->IsInstalled());
}

TEST_F(RuntimeLibraryTest, AnInstallerAlreadyThereStartsNoEngine) {
    auto& page = Make();
    RuntimeCheckItemModel* row = Row("vcredist_x64");
    ASSERT_TRUE(row->RequiredDownload());
    // Copied in after the list was built.
    PlaceInstaller("vcredist_x64.exe");
    bool wasBusy = false;
    QObject::connect(row, &RuntimeCheckItemModel::IsBusyChanged, [&] { wasBusy = true; });
    ASSERT_TRUE(Finish(page.DownloadItemAsync(row)));
    EXPECT_TRUE(Server.Requests().empty());
    EXPECT_FALSE(row->RequiredDownload());
    EXPECT_DOUBLE_EQ(row->Progress(), 100.0);
    EXPECT_FALSE(wasBusy);
    EXPECT_FALSE(fs::exists(Program / "EXE" / "vcredist_x64.exe.downloading"));
}

TEST_F(RuntimeLibraryTest, InstallWithoutTheFileGoesBackToDownload) {
    PlaceInstaller("vcredist_x64.exe");
    auto& page = Make();
    RuntimeCheckItemModel* row = Row("vcredist_x64");
    ASSERT_FALSE(row->RequiredDownload());
    fs::remove(Program / "EXE" / "vcredist_x64.exe");
    ASSERT_TRUE(Finish(page.InstallItemAsync(row)));
    EXPECT_TRUE(row->RequiredDownload());
    EXPECT_FALSE(row->IsBusy());
    EXPECT_TRUE(Installs().empty());
}

TEST_F(RuntimeLibraryTest, CancelResetsTheDownloadingRowAndNeverAnInstallingOne) {
    ServeInstaller("vcredist_x64.exe");
    Server.Hold("/vcredist_x64.exe");
    PlaceInstaller("vcredist13_x64.exe");
    Effects("vcredist13_x64.exe", {"hold " + (Fakes / "go").string(), "file " + Msvcp120().string()});
    const std::string log = LogText();
    auto& page = Make();
    RuntimeCheckItemModel* downloading = Row("vcredist_x64");
    RuntimeCheckItemModel* installing = Row("vcredist13_x64");

    QFuture<void> install = page.InstallItemAsync(installing);
    ASSERT_TRUE(WaitUntil([&] { return installing->IsBusy() && !Installs().empty(); }));
    QFuture<void> download = page.DownloadItemAsync(downloading);
    ASSERT_TRUE(WaitUntil([&] { return !Server.Requests().empty(); }, 20s));
    EXPECT_TRUE(downloading->IsDownloading());

    // Cancel on the installing row: the installer goes on, the row stays busy,
    // and the download of the other row goes on too.
    page.CancelCurrentCommand()->Execute(QVariant::fromValue<QObject*>(installing));
    EXPECT_TRUE(installing->IsBusy());
    EXPECT_TRUE(downloading->IsBusy());
    EXPECT_FALSE(download.isFinished());

    page.CancelCurrentCommand()->Execute(QVariant::fromValue<QObject*>(downloading));
    EXPECT_FALSE(downloading->IsBusy());
    EXPECT_FALSE(downloading->IsDownloading());
    EXPECT_TRUE(downloading->RequiredDownload());
    ASSERT_TRUE(Finish(download, 20s));
    Server.Release("/vcredist_x64.exe");
    EXPECT_FALSE(page.IsDownloading());
    EXPECT_TRUE(downloading->RequiredDownload());
    EXPECT_FALSE(fs::exists(Program / "EXE" / "vcredist_x64.exe"));
    EXPECT_EQ(LogText().substr(log.size()).find("下载失败: vcredist_x64.exe"), std::string::npos);

    std::ofstream(Fakes / "go") << "";
    ASSERT_TRUE(Finish(install));
    EXPECT_TRUE(installing->IsInstalled());
    EXPECT_FALSE(installing->IsBusy());
}

TEST_F(RuntimeLibraryTest, AFailedDownloadIsLoggedAndTheRowOffersItAgain) {
    // Nothing served: the server answers 404.
    const std::string log = LogText();
    auto& page = Make();
    RuntimeCheckItemModel* row = Row("MindVision");
    ASSERT_TRUE(Finish(page.DownloadItemAsync(row)));
    EXPECT_TRUE(row->RequiredDownload());
    EXPECT_FALSE(row->IsBusy());
    EXPECT_FALSE(row->IsDownloading());
    EXPECT_NE(LogText().substr(log.size()).find("下载失败: MindVision.exe"), std::string::npos);
    EXPECT_TRUE(Boxes->boxes.empty());
}

TEST_F(RuntimeLibraryTest, WithoutTheEngineTheDownloadFailsAndTheRowIsFree) {
    fs::remove(Program / "EXE" / "aria2c");
    auto& page = Make();
    RuntimeCheckItemModel* row = Row("vcredist_x64");
    const std::string before = LogText();
    ASSERT_TRUE(Finish(page.DownloadItemCommand()->ExecuteAsync(QVariant::fromValue<QObject*>(row))));
    EXPECT_FALSE(row->IsBusy());
    EXPECT_FALSE(row->IsDownloading());
    EXPECT_TRUE(row->RequiredDownload());
    EXPECT_FALSE(page.IsDownloading());
    // The command's boundary logs it.
    EXPECT_NE(LogText().substr(before.size()).find("DownloadItem failed"), std::string::npos);
}

// ---- the fixes ----

TEST_F(RuntimeLibraryTest, OneClickFixInstallsTheMissingRowsInOrderAndRefreshesOnce) {
    StageKey(Vc64Key);
    for (const char* name : {"vcredist13_x64.exe", "vcredist17_x64.exe", "MindVision.exe"}) ServeInstaller(name);
    // vcredist19's download fails (not served); the fix goes on with the next row.
    const std::string log = LogText();
    auto& page = Make();
    // The downloaded installers must be runnable on this stand-in.
    MakeRunnableAsTheyLand(page, {"vcredist13_x64.exe", "vcredist17_x64.exe", "MindVision.exe"});
    int refreshes = 0;
    QObject::connect(page.Items(), &velquist::models::ObjectListModel::countChanged, [&] {
        if (page.Items()->Count() == 0) ++refreshes;
    });
    QFuture<void> fix = page.OneClickFixCommand()->ExecuteAsync();
    EXPECT_TRUE(page.IsLoading());
    EXPECT_FALSE(page.OneClickFixCommand()->CanExecute());
    ASSERT_TRUE(Finish(fix, 120s));
    EXPECT_FALSE(page.IsLoading());
    EXPECT_FALSE(page.IsDownloading());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(Server.Requests(), (std::vector<std::string>{"/vcredist13_x64.exe", "/vcredist17_x64.exe",
                                                           "/vcredist19_x64.exe", "/MindVision.exe"}));
    EXPECT_EQ(Installs(), (std::vector<std::string>{"vcredist13_x64.exe|/q|/norestart",
                                                    "vcredist17_x64.exe|/q|/norestart", "MindVision.exe"}));
    EXPECT_NE(LogText().substr(log.size()).find("下载失败: vcredist19_x64.exe"), std::string::npos);
    // After the refresh the shared rule shows vcredist19 installed too.
    EXPECT_TRUE(Row("vcredist_x64")->IsInstalled());
    EXPECT_TRUE(Row("vcredist13_x64")->IsInstalled());
    EXPECT_TRUE(Row("vcredist17_x64")->IsInstalled());
    EXPECT_TRUE(Row("vcredist19_x64")->IsInstalled());
    EXPECT_TRUE(Row("vcredist19_x64")->RequiredDownload());
    EXPECT_TRUE(Row("MindVision")->IsInstalled());
    EXPECT_FALSE(page.HasMissing());
    EXPECT_FALSE(page.OneClickFixCommand()->CanExecute());
}

TEST_F(RuntimeLibraryTest, ForcedFixRunsEveryInstallerAndDownloadsWhatIsMissing) {
    StageKey(Vc64Key);
    StageKey(Vc14Key);
    RuntimeStandIn::PutFile(RuntimeStandIn::Msvcp120);
    StageMindVision();
    for (const char* name : {"vcredist_x64.exe", "vcredist13_x64.exe", "vcredist19_x64.exe"}) PlaceInstaller(name);
    for (const char* name : {"vcredist17_x64.exe", "MindVision.exe"}) ServeInstaller(name);
    auto& page = Make();
    // Everything installed: the one-click fix has nothing to do, the forced one still runs.
    EXPECT_FALSE(page.HasMissing());
    EXPECT_FALSE(page.OneClickFixCommand()->CanExecute());
    EXPECT_TRUE(page.ForcedFixCommand()->CanExecute());
    MakeRunnableAsTheyLand(page, {"vcredist17_x64.exe", "MindVision.exe"});
    QFuture<void> fix = page.ForcedFixCommand()->ExecuteAsync();
    EXPECT_TRUE(page.IsLoading());
    // A second forced fix while the first runs does nothing.
    EXPECT_TRUE(page.ForcedFixAsync().isFinished());
    ASSERT_TRUE(Finish(fix, 120s));
    EXPECT_FALSE(page.IsLoading());
    EXPECT_EQ(Server.Requests(), (std::vector<std::string>{"/vcredist17_x64.exe", "/MindVision.exe"}));
    EXPECT_EQ(Installs(),
              (std::vector<std::string>{"vcredist_x64.exe|/q|/norestart", "vcredist13_x64.exe|/q|/norestart",
                                        "vcredist17_x64.exe|/q|/norestart", "vcredist19_x64.exe|/q|/norestart",
                                        "MindVision.exe"}));
    EXPECT_TRUE(Row("vcredist13_x64")->IsInstalled());
}

TEST_F(RuntimeLibraryTest, AnInstallerThatCannotStartIsLoggedAndEndsTheOneClickFix) {
    // Files that are no runnable program.
    for (const char* name : {"vcredist_x64.exe", "vcredist13_x64.exe"}) {
        std::ofstream(Program / "EXE" / name) << "not a program";
    }
    auto& page = Make();
    const std::string before = LogText();
    ASSERT_TRUE(Finish(page.InstallItemCommand()->ExecuteAsync(QVariant::fromValue<QObject*>(Row("vcredist_x64")))));
    EXPECT_FALSE(Row("vcredist_x64")->IsBusy());
    std::string added = LogText().substr(before.size());
    EXPECT_NE(added.find("安装失败: vcredist_x64"), std::string::npos) << added;
    EXPECT_NE(added.find("InstallItem failed"), std::string::npos) << added;

    auto* first = page.ItemAt(0);
    ASSERT_TRUE(Finish(page.OneClickFixAsync()));
    added = LogText().substr(before.size());
    EXPECT_NE(added.find("OneClickFix failed"), std::string::npos) << added;
    // The run ended at the first row: nothing more was fetched and no refresh followed.
    EXPECT_TRUE(Server.Requests().empty());
    EXPECT_EQ(page.ItemAt(0), first);
    EXPECT_FALSE(page.IsLoading());
    EXPECT_FALSE(page.IsDownloading());
}

// ---- region change ----

TEST_F(RuntimeLibraryTest, ARegionChangeWithoutARowDownloadShowsNoBox) {
    auto& page = Make();
    velquist::events::Messenger::Default().Send(velquist::events::NetworkChangedEvent{});
    QTest::qWait(50);
    EXPECT_TRUE(Boxes->boxes.empty());
    EXPECT_TRUE(page.OnNetworkChangedAsync({}).isFinished());
}

TEST_F(RuntimeLibraryTest, ARegionChangeAnsweredNoLetsTheDownloadGoOn) {
    ServeInstaller("vcredist_x64.exe");
    Server.Hold("/vcredist_x64.exe");
    Boxes->Answer = MessageBoxResult::No;
    auto& page = Make();
    RuntimeCheckItemModel* row = Row("vcredist_x64");
    QFuture<void> download = page.DownloadItemAsync(row);
    ASSERT_TRUE(WaitUntil([&] { return !Server.Requests().empty(); }, 20s));
    Region = NetworkEnum::USEast;
    velquist::events::Messenger::Default().Send(velquist::events::NetworkChangedEvent{});
    ASSERT_TRUE(WaitUntil([&] { return !Boxes->boxes.empty(); }));
    ASSERT_EQ(Boxes->boxes.size(), 1u);
    EXPECT_EQ(Boxes->boxes[0].Title, QStringLiteral("Network"));
    EXPECT_EQ(Boxes->boxes[0].Message, QStringLiteral("Network changes detected. Would you like to re-download?"));
    EXPECT_EQ(Boxes->boxes[0].Buttons, MessageBoxButtons::YesNo);
    EXPECT_EQ(Boxes->boxes[0].Icon, MessageBoxIcon::Question);
    QTest::qWait(100);
    EXPECT_TRUE(row->IsDownloading());
    Server.Release("/vcredist_x64.exe");
    ASSERT_TRUE(Finish(download));
    EXPECT_FALSE(row->RequiredDownload());
    EXPECT_EQ(Server.Requests(), std::vector<std::string>{"/vcredist_x64.exe"});
}

TEST_F(RuntimeLibraryTest, ARegionChangeAnsweredYesRestartsWithTheNewRegionsUrl) {
    ServeInstaller("vcredist_x64.exe");
    Server.Hold("/vcredist_x64.exe");
    Boxes->Answer = MessageBoxResult::Yes;
    auto& page = Make();
    RuntimeCheckItemModel* row = Row("vcredist_x64");
    QFuture<void> download = page.DownloadItemAsync(row);
    ASSERT_TRUE(WaitUntil([&] { return !Server.Requests().empty(); }, 20s));
    const std::string before = LogText();
    // A region without storage: its URL is empty, which the runner refuses.
    Region = static_cast<NetworkEnum>(9);
    QFuture<void> restart = page.OnNetworkChangedAsync({});
    ASSERT_TRUE(Finish(restart, 30s));
    ASSERT_TRUE(Finish(download));
    Server.Release("/vcredist_x64.exe");
    EXPECT_EQ(Boxes->boxes.size(), 1u);
    // The first download was cancelled silently; the second read the new region.
    const std::string added = LogText().substr(before.size());
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n') >= 1, true);
    EXPECT_NE(added.find("Download URL refused"), std::string::npos) << added;
    EXPECT_NE(added.find("下载失败: vcredist_x64.exe"), std::string::npos) << added;
    EXPECT_EQ(Server.Requests(), std::vector<std::string>{"/vcredist_x64.exe"});
    EXPECT_FALSE(row->IsBusy());
    EXPECT_TRUE(row->RequiredDownload());
    EXPECT_FALSE(page.IsDownloading());
}

TEST_F(RuntimeLibraryTest, ARestartAfterARegionChangeDownloadsFromTheNewRegion) {
    // The restart fetches the file anew once the cancelled engine has given the port back.
    ServeInstaller("vcredist_x64.exe");
    Server.Hold("/vcredist_x64.exe");
    Boxes->Hold = true;
    auto& page = Make();
    RuntimeCheckItemModel* row = Row("vcredist_x64");
    QFuture<void> download = page.DownloadItemAsync(row);
    ASSERT_TRUE(WaitUntil([&] { return !Server.Requests().empty(); }, 20s));
    QFuture<void> restart = page.OnNetworkChangedAsync({});
    ASSERT_TRUE(WaitUntil([&] { return !Boxes->boxes.empty(); }));
    Server.ClearRequests();
    Server.Release("/vcredist_x64.exe");
    Boxes->Release(MessageBoxResult::Yes);
    ASSERT_TRUE(Finish(restart, 60s));
    ASSERT_TRUE(Finish(download));
    EXPECT_FALSE(row->IsBusy());
    EXPECT_FALSE(row->RequiredDownload());
    EXPECT_EQ(ReadText(Program / "EXE" / "vcredist_x64.exe"), Installer);
}

// ---- DirectX repair ----

class DXRepairTest : public RuntimeLibraryTest {
protected:
    fs::path Archive() const { return Program / "EXE" / RuntimeLibraryViewModel::DXArchiveName; }
    fs::path Tool() const { return Program / "EXE" / "DX" / "DirectX Repair.exe"; }
    std::string ToolArchive() {
        return velquist::testsupport::MakeZip(Program / "scratch.zip",
                                              {{"DirectX Repair.exe", Installer}, {"Data/readme.txt", "dx"}});
    }
    void PlaceTool() {
        fs::create_directories(Tool().parent_path());
        fs::copy_file(VELQUIST_FAKE_RUNTIME_INSTALLER, Tool());
    }
    const std::string ArchivePath = std::string("/") + RuntimeLibraryViewModel::DXArchiveName;
};

TEST_F(DXRepairTest, TheLanguageArgumentIsEnglishOnlyForEnUs) {
    PlaceTool();
    auto& page = Make();
    const std::pair<std::string, std::string> cases[] = {
        {"en-US", "/English"}, {"de-DE", "/Chinese"}, {"zh-CN", "/Chinese"}, {"en-us", "/Chinese"}, {"en", "/Chinese"}};
    std::vector<std::string> expected;
    for (const auto& [language, argument] : cases) {
        Language = language;
        ASSERT_TRUE(Finish(page.ClickDXRepairCommand()->ExecuteAsync()));
        expected.push_back("DirectX Repair.exe|" + argument);
    }
    EXPECT_EQ(Installs(), expected);
    EXPECT_TRUE(Server.Requests().empty());
    EXPECT_TRUE(Boxes->boxes.empty());
}

TEST_F(DXRepairTest, TheButtonStaysDisabledUntilTheToolHasEnded) {
    PlaceTool();
    Effects("DirectX Repair.exe", {"hold " + (Fakes / "go").string()});
    auto& page = Make();
    std::vector<std::string> notices;
    QObject::connect(&page, &RuntimeLibraryViewModel::propertyChanged,
                     [&](const QString& name) { notices.push_back(name.toStdString()); });
    QFuture<void> click = page.ClickDXRepairCommand()->ExecuteAsync();
    ASSERT_TRUE(WaitUntil([&] { return !Installs().empty(); }));
    EXPECT_TRUE(page.IsDXRepairInstalling());
    EXPECT_FALSE(page.IsDXRepairDownloading());
    EXPECT_FALSE(page.IsDXRepairBtnEnable());
    EXPECT_FALSE(page.ClickDXRepairCommand()->CanExecute());
    std::ofstream(Fakes / "go") << "";
    ASSERT_TRUE(Finish(click));
    EXPECT_TRUE(page.IsDXRepairBtnEnable());
    EXPECT_EQ(notices, (std::vector<std::string>{"IsDXRepairBtnEnable", "IsDXRepairInstalling", "IsDXRepairBtnEnable",
                                                 "IsDXRepairInstalling"}));
}

TEST_F(DXRepairTest, TheCasesOfArchiveAndTool) {
    const std::string good = ToolArchive();
    const std::string damaged = "this is no zip archive";
    struct Case {
        std::string Name;
        std::optional<std::string> Local;  // the archive in the EXE folder before the click
        std::optional<std::string> Served; // nullopt: the server answers 404
        bool Downloads;
        const char* Box; // nullptr: none
        bool Extracted;
    };
    const Case cases[] = {
        {"archive present", good, std::nullopt, false, nullptr, true},
        {"neither present", std::nullopt, good, true, nullptr, true},
        {"download fails", std::nullopt, std::nullopt, true, "Download faild", false},
        {"damaged download", std::nullopt, damaged, true, "Extract faild", false},
        {"damaged archive present", damaged, std::nullopt, false, "Extract faild", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Program / "EXE" / "DX");
        fs::remove(Archive());
        Boxes->boxes.clear();
        Server.ClearRequests();
        if (c.Served) {
            Server.Put(ArchivePath, *c.Served);
        } else {
            Server.Remove(ArchivePath);
        }
        if (c.Local) std::ofstream(Archive(), std::ios::binary) << *c.Local;
        auto& page = Make();
        ASSERT_TRUE(Finish(page.ClickDXRepairCommand()->ExecuteAsync()));
        EXPECT_EQ(Server.Requests(), c.Downloads ? std::vector<std::string>{ArchivePath} : std::vector<std::string>{});
        if (c.Box == nullptr) {
            EXPECT_TRUE(Boxes->boxes.empty());
        } else {
            ASSERT_EQ(Boxes->boxes.size(), 1u);
            EXPECT_EQ(Boxes->boxes[0].Title, QString());
            EXPECT_EQ(Boxes->boxes[0].Message, QString::fromLatin1(c.Box));
            EXPECT_EQ(Boxes->boxes[0].Buttons, MessageBoxButtons::Ok);
            EXPECT_EQ(Boxes->boxes[0].Icon, MessageBoxIcon::None);
        }
        if (c.Extracted) {
            EXPECT_EQ(ReadText(Tool()), Installer);
            EXPECT_EQ(ReadText(Program / "EXE" / "DX" / "Data" / "readme.txt"), "dx");
            EXPECT_TRUE(fs::exists(Archive()));
            if (c.Downloads) {
                EXPECT_DOUBLE_EQ(page.DXRepairDownloadProgress(), 100.0);
            }
        } else {
            // A failed extraction leaves neither the archive nor a partial folder,
            // so the next click downloads it again.
            EXPECT_FALSE(fs::exists(Program / "EXE" / "DX"));
            EXPECT_FALSE(fs::exists(Archive()));
        }
        EXPECT_FALSE(page.IsDXRepairDownloading());
        EXPECT_FALSE(page.IsDXRepairInstalling());
        EXPECT_TRUE(page.IsDXRepairBtnEnable());
        EXPECT_TRUE(page.ClickDXRepairCommand()->CanExecute());
        vm.reset();
    }
}

TEST_F(DXRepairTest, AnOpenBoxHoldsNoWorkerThread) {
    // The download fails (nothing served) and its box stays open: the flow
    // waits for the answer on the UI side, no pool thread waits with it.
    Boxes->Hold = true;
    auto& page = Make();
    QFuture<void> click = page.ClickDXRepairCommand()->ExecuteAsync();
    ASSERT_TRUE(WaitUntil([&] { return !Boxes->boxes.empty(); }, 30s));
    EXPECT_TRUE(WaitUntil([] { return velquist::threading::WorkerPool().activeThreadCount() == 0; }, 10s));
    EXPECT_FALSE(click.isFinished());
    EXPECT_FALSE(page.ClickDXRepairCommand()->CanExecute());
    Boxes->Release(MessageBoxResult::Ok);
    ASSERT_TRUE(Finish(click));
    EXPECT_EQ(Boxes->boxes[0].Message, QStringLiteral("Download faild"));
    EXPECT_TRUE(page.ClickDXRepairCommand()->CanExecute());
}

// ---- the grid ----

namespace {

struct GridRows {
    velquist::models::ObjectListModel list;
    GridRows(std::initializer_list<std::pair<const char*, bool>> rows) {
        for (const auto& [name, installed] : rows) {
            auto* row = new RuntimeCheckItemModel;
            row->SetName(QString::fromLatin1(name));
            row->SetIsInstalled(installed);
            list.Append(row);
        }
    }
};

std::vector<std::string> ShownNames(const RuntimeItemGridModel& grid) {
    std::vector<std::string> names;
    for (int r = 0; r < grid.rowCount(); ++r) {
        names.push_back(qobject_cast<RuntimeCheckItemModel*>(grid.itemAt(r))->Name().toStdString());
    }
    return names;
}

} // namespace

TEST(RuntimeItemGridModelTest, HeaderClicksSortAndFlipAndTheButtonsColumnDoesNotSort) {
    GridRows rows{{"vcredist_x64", true}, {"MindVision", false}, {"vcredist13_x64", false}, {"Alpha", true}};
    RuntimeItemGridModel grid(&rows.list);
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.HeaderKeys(),
              (QStringList{"RuntimeLibrary.Name", "RuntimeLibrary.Status", "RuntimeLibrary.Options"}));
    // Unsorted: list order.
    EXPECT_EQ(ShownNames(grid), (std::vector<std::string>{"vcredist_x64", "MindVision", "vcredist13_x64", "Alpha"}));
    EXPECT_EQ(grid.SortedKind(), -1);

    grid.sortByColumn(0);
    EXPECT_EQ(ShownNames(grid), (std::vector<std::string>{"Alpha", "MindVision", "vcredist13_x64", "vcredist_x64"}));
    grid.sortByColumn(0);
    EXPECT_TRUE(grid.Descending());
    EXPECT_EQ(ShownNames(grid), (std::vector<std::string>{"vcredist_x64", "vcredist13_x64", "MindVision", "Alpha"}));

    // By status: not installed first; within a status the rows keep the order shown before.
    grid.sortByColumn(1);
    EXPECT_FALSE(grid.Descending());
    EXPECT_EQ(ShownNames(grid), (std::vector<std::string>{"vcredist13_x64", "MindVision", "vcredist_x64", "Alpha"}));

    grid.sortByColumn(2);
    EXPECT_EQ(grid.SortedKind(), 1);
    EXPECT_EQ(ShownNames(grid), (std::vector<std::string>{"vcredist13_x64", "MindVision", "vcredist_x64", "Alpha"}));

    // A row that becomes installed moves with the sort.
    qobject_cast<RuntimeCheckItemModel*>(rows.list.at(2))->SetIsInstalled(true);
    EXPECT_EQ(ShownNames(grid).front(), "MindVision");
    EXPECT_EQ(ShownNames(grid).size(), 4u);
}

TEST(RuntimeItemGridModelTest, MovedColumnsKeepTheirCellsAndTheirSort) {
    GridRows rows{{"b", false}, {"a", true}};
    RuntimeItemGridModel grid(&rows.list);
    int moves = 0;
    QObject::connect(&grid, &RuntimeItemGridModel::columnsChanged, [&] { ++moves; });
    grid.sortByColumn(0);
    grid.moveColumn(0, 2);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(grid.ColumnKinds(), (QList<int>{1, 2, 0}));
    EXPECT_EQ(grid.HeaderKeys(),
              (QStringList{"RuntimeLibrary.Status", "RuntimeLibrary.Options", "RuntimeLibrary.Name"}));
    EXPECT_EQ(grid.data(grid.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("a"));
    EXPECT_EQ(grid.data(grid.index(0, 0), Qt::DisplayRole).toBool(), true);
    EXPECT_EQ(grid.data(grid.index(0, 1), velquist::models::RuntimeItemTableModel::ColumnKindRole).toInt(), 2);
    // Still sorted by name, now the third column; a click there flips it.
    grid.sortByColumn(2);
    EXPECT_TRUE(grid.Descending());
    EXPECT_EQ(ShownNames(grid), (std::vector<std::string>{"b", "a"}));
    // Out of range and in place: nothing moves.
    grid.moveColumn(0, 3);
    grid.moveColumn(-1, 0);
    grid.moveColumn(1, 1);
    EXPECT_EQ(moves, 1);
}

TEST(RuntimeItemGridModelTest, FollowsTheListWhenItsRowsAreReplaced) {
    GridRows rows{{"a", false}};
    RuntimeItemGridModel grid(&rows.list);
    grid.sortByColumn(0);
    rows.list.Clear();
    EXPECT_EQ(grid.rowCount(), 0);
    for (const char* name : {"c", "b"}) {
        auto* row = new RuntimeCheckItemModel;
        row->SetName(QString::fromLatin1(name));
        rows.list.Append(row);
    }
    EXPECT_EQ(ShownNames(grid), (std::vector<std::string>{"b", "c"}));
}

// ---- the view ----

class RuntimeLibraryViewTest : public RuntimeLibraryTest {
protected:
    void TearDown() override {
        view.reset();
        window.close();
        RuntimeLibraryTest::TearDown();
    }
    void Show() {
        shared = std::make_shared<RuntimeLibraryViewModel>(nullptr, Boxes, Options());
        view = std::make_unique<velquist::views::RuntimeLibraryView>(engine, shared);
        // The grid lays out its cells only inside a window.
        window.resize(1100, 700);
        view->Item()->setParentItem(window.contentItem());
        view->Item()->setSize({1100, 700});
        window.show();
        QCoreApplication::processEvents();
    }
    QList<QQuickItem*> All(const char* name) const {
        return velquist::testsupport::FindItems(view->Item(), QString::fromLatin1(name));
    }
    QQuickItem* Find(const char* name) const {
        const auto found = All(name);
        return found.isEmpty() ? nullptr : found.front();
    }
    bool Visible(const char* name) const {
        QQuickItem* item = Find(name);
        return item != nullptr && item->isVisible();
    }
    // The shown texts of the items of that name, top to bottom.
    std::vector<std::string> Texts(const char* name) const {
        std::vector<std::pair<qreal, std::string>> found;
        for (QQuickItem* item : All(name)) {
            if (!item->isVisible()) continue;
            found.emplace_back(item->mapToScene({0, 0}).y(), item->property("text").toString().toStdString());
        }
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> texts;
        for (const auto& entry : found) texts.push_back(entry.second);
        return texts;
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::shared_ptr<RuntimeLibraryViewModel> shared;
    std::unique_ptr<velquist::views::RuntimeLibraryView> view;
};

TEST_F(RuntimeLibraryViewTest, TheGridShowsTheRowsAndTheirButtons) {
    StageKey(Vc14Key);
    PlaceInstaller("vcredist17_x64.exe");
    Show();
    EXPECT_EQ(view->Item()->objectName(), QStringLiteral("RuntimeLibraryView"));
    EXPECT_FALSE(Visible("RuntimeLibraryLoading"));
    EXPECT_EQ(Find("OneClickFixButton")->property("text").toString(), QStringLiteral("One-click Fix"));
    EXPECT_EQ(Find("ForcedFixButton")->property("text").toString(), QStringLiteral("Force reinstallation"));
    EXPECT_TRUE(Find("OneClickFixButton")->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return Texts("RuntimeItemName").size() == 5; }));
    EXPECT_EQ(Texts("RuntimeItemName"), (std::vector<std::string>{"vcredist_x64", "vcredist13_x64", "vcredist17_x64",
                                                                  "vcredist19_x64", "MindVision"}));
    EXPECT_EQ(Texts("RuntimeItemStatus"),
              (std::vector<std::string>{"Not installed", "Not installed", "Installed", "Installed", "Not installed"}));
    // Four rows offer Download; vcredist17 offers Install, disabled since it is installed.
    EXPECT_EQ(Texts("RuntimeDownloadButton").size(), 4u);
    const auto installs = All("RuntimeInstallButton");
    int shown = 0;
    for (QQuickItem* button : installs) {
        if (!button->isVisible()) continue;
        ++shown;
        EXPECT_FALSE(button->isEnabled());
    }
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Texts("RuntimeCancelButton").empty());

    // A click on the name header sorts the rows by name, a second one flips them.
    view->Grid()->sortByColumn(0);
    ASSERT_TRUE(WaitUntil([&] { return Texts("RuntimeItemName").front() == "MindVision"; }));
    EXPECT_TRUE(Visible("RuntimeHeaderSortMark"));
}

TEST_F(RuntimeLibraryViewTest, TheDirectXButtonShowsOneFaceAtATime) {
    fs::create_directories(Program / "EXE" / "DX");
    fs::copy_file(VELQUIST_FAKE_RUNTIME_INSTALLER, Program / "EXE" / "DX" / "DirectX Repair.exe");
    Effects("DirectX Repair.exe", {"hold " + (Fakes / "go").string()});
    Show();
    EXPECT_TRUE(Visible("DXRepairText"));
    EXPECT_FALSE(Visible("DXRepairDownloadBar"));
    EXPECT_FALSE(Visible("DXRepairInstallBar"));
    EXPECT_EQ(Find("DXRepairText")->property("text").toString(), QStringLiteral("DirectX Repair"));
    QFuture<void> click = shared->ClickDXRepairCommand()->ExecuteAsync();
    ASSERT_TRUE(WaitUntil([&] { return !Installs().empty(); }));
    EXPECT_FALSE(Visible("DXRepairText"));
    EXPECT_FALSE(Visible("DXRepairDownloadBar"));
    EXPECT_TRUE(Visible("DXRepairInstallBar"));
    EXPECT_FALSE(Find("DXRepairButton")->isEnabled());
    std::ofstream(Fakes / "go") << "";
    ASSERT_TRUE(Finish(click));
    EXPECT_TRUE(Visible("DXRepairText"));
    EXPECT_TRUE(Find("DXRepairButton")->isEnabled());
}

TEST_F(RuntimeLibraryViewTest, TheContainerBuildsThePageOverItsViewModel) {
    velquist::services::ServiceCollection services;
    velquist::App::ConfigureServices(services, engine, Program);
    velquist::services::ServiceProvider provider(std::move(services));
    auto page = provider.GetRequiredService<velquist::views::RuntimeLibraryView>();
    ASSERT_NE(page->Item(), nullptr);
    EXPECT_EQ(page->Item()->objectName(), QStringLiteral("RuntimeLibraryView"));
    EXPECT_EQ(page->ViewModel(), provider.GetRequiredService<RuntimeLibraryViewModel>().get());
    EXPECT_EQ(page->ViewModel()->Items()->Count(), 5);
}

TEST_F(RuntimeLibraryViewTest, HeaderCellsSortOnClickAndResizeOnTheirEdge) {
    Show();
    ASSERT_TRUE(WaitUntil([&] { return Texts("RuntimeItemName").size() == 5; }));
    const auto cells = All("RuntimeHeaderCell");
    ASSERT_EQ(cells.size(), 3);
    QQuickItem* nameCell = nullptr;
    for (QQuickItem* cell : cells) {
        if (cell->property("modelData").toInt() == 0) nameCell = cell;
    }
    ASSERT_NE(nameCell, nullptr);
    const QPointF centre = nameCell->mapToScene({nameCell->width() / 3, nameCell->height() / 2});
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return Texts("RuntimeItemName").front() == "MindVision"; }));
    EXPECT_EQ(view->Grid()->SortedKind(), 0);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return Texts("RuntimeItemName").front() == "vcredist_x64"; }));
    EXPECT_TRUE(view->Grid()->Descending());

    // Dragging the right edge 80 px to the right widens the column by as much.
    const qreal before = nameCell->width();
    const QPoint edge = nameCell->mapToScene({nameCell->width() - 3, nameCell->height() / 2}).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, edge);
    for (int dx = 10; dx <= 80; dx += 10) QTest::mouseMove(&window, edge + QPoint(dx, 0));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, edge + QPoint(80, 0));
    EXPECT_TRUE(WaitUntil([&] { return std::abs(nameCell->width() - (before + 80)) < 1.0; }))
        << nameCell->width() << " from " << before;
    // A resize is no click: the sort stays.
    EXPECT_TRUE(view->Grid()->Descending());
}

TEST_F(RuntimeLibraryViewTest, DraggingAHeaderCellMovesItsColumn) {
    Show();
    ASSERT_TRUE(WaitUntil([&] { return Texts("RuntimeItemName").size() == 5; }));
    QQuickItem* nameCell = nullptr;
    QQuickItem* optionsCell = nullptr;
    for (QQuickItem* cell : All("RuntimeHeaderCell")) {
        if (cell->property("modelData").toInt() == 0) nameCell = cell;
        if (cell->property("modelData").toInt() == 2) optionsCell = cell;
    }
    ASSERT_TRUE(nameCell && optionsCell);
    const QPoint from = nameCell->mapToScene({20, nameCell->height() / 2}).toPoint();
    const QPoint to = optionsCell->mapToScene({optionsCell->width() / 2, optionsCell->height() / 2}).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(&window, from + (to - from) * step / 10);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
    ASSERT_TRUE(WaitUntil([&] {
        return view->Grid()->ColumnKinds() == QList<int>{1, 2, 0};
    })) << view->Grid()->ColumnKinds().size();
    // No sort came of the drag; the names now stand in the last column (the header rebuilt its cells).
    EXPECT_EQ(view->Grid()->SortedKind(), -1);
    auto leftOf = [&](int kind) {
        for (QQuickItem* cell : All("RuntimeHeaderCell")) {
            if (cell->property("modelData").toInt() == kind) return cell->mapToScene({0, 0}).x();
        }
        return -1.0;
    };
    EXPECT_TRUE(WaitUntil([&] { return leftOf(1) < leftOf(2) && leftOf(2) < leftOf(0); }));
    EXPECT_TRUE(WaitUntil([&] {
        const auto names = All("RuntimeItemName");
        int shown = 0;
        for (QQuickItem* item : names) {
            if (!item->isVisible()) continue;
            ++shown;
            if (item->mapToScene({0, 0}).x() < leftOf(0)) return false;
        }
        return shown == 5;
    }));
}

TEST_F(RuntimeLibraryViewTest, TheDirectXButtonShowsTheDownloadWithTwoDecimals) {
    const std::string archive = std::string("/") + RuntimeLibraryViewModel::DXArchiveName;
    Server.Put(archive, velquist::testsupport::MakeZip(Program / "scratch.zip", {{"DirectX Repair.exe", Installer}}));
    Server.Hold(archive);
    Show();
    QFuture<void> click = shared->ClickDXRepairCommand()->ExecuteAsync();
    ASSERT_TRUE(WaitUntil([&] { return !Server.Requests().empty(); }, 20s));
    EXPECT_TRUE(shared->IsDXRepairDownloading());
    EXPECT_FALSE(Visible("DXRepairText"));
    EXPECT_TRUE(Visible("DXRepairDownloadBar"));
    EXPECT_FALSE(Visible("DXRepairInstallBar"));
    EXPECT_EQ(Find("DXRepairDownloadText")->property("text").toString(), QStringLiteral("Downloading 0.00%"));
    Server.Release(archive);
    ASSERT_TRUE(Finish(click));
    EXPECT_DOUBLE_EQ(shared->DXRepairDownloadProgress(), 100.0);
    EXPECT_TRUE(fs::exists(Program / "EXE" / "DX" / "DirectX Repair.exe"));
    EXPECT_TRUE(Visible("DXRepairText"));
}
