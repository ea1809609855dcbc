// The USB network adapter page over hand-built snapshots: the adapter search,
// and the driver flow with the real aria2c fetching packages from a local HTTP
// server, the real ZIP extraction and fake setup scripts named *.exe.
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <unistd.h>

#include "AppTestSupport.h"
#include "DropDownCheck.h"
#include "LoopbackPort.h"
#include "PackageServer.h"
#include "TestZip.h"
#include "Models/Hardware/HardwareInfoMapper.h"
#include "App.h"
#include "Notifications/NotificationManager.h"
#include "Services/ServiceProvider.h"
#include "Themes/Theme.h"
#include "ViewModels/NetworkAdapterViewModel.h"
#include "Views/MainWindow.h"
#include "Views/Pages.h"
#include "velquist/core/Services/DeploymentSettings.h"
#include "velquist/core/Utils/NetworkUtils.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace hwm = velquist::models::hardware;
using velquist::models::NetworkEnum;
using velquist::notifications::NotificationManager;
using velquist::testsupport::WaitUntil;
using velquist::viewmodels::NetworkAdapterOptions;
using velquist::viewmodels::NetworkAdapterViewModel;

namespace {

using velquist::testsupport::Count;
using velquist::testsupport::LogText;
using velquist::testsupport::ReadText;

const std::string Win10Asix = "ASIX_USB_Ethernet_Win10_x64_v4.20.1.0_Drivers_Setup_v2.1.0.0.zip";
const std::string Win11Asix = "ASIX_USB_Ethernet_Win11_x64_v4.22.1.0_Drivers_Setup_v2.1.0.0.zip";
const std::string Win10Realtek = "Install_USB_Win10_10067_20_01302026.zip";
const std::string Win11Realtek = "Install_USB_Win11_11022_20_02062026.zip";

// A setup program as a script: it appends its name, its working folder and
// its argument count to the marker file, and exits with a non-zero code.
std::string SetupScript(const std::string& name, const fs::path& marker) {
    return "#!/bin/sh\necho \"" + name + " $(pwd) $#\" >> '" + marker.string() + "'\nexit 3\n";
}

struct Adapter {
    QString Name;
    QString DriverVersion;
    QString DriverDate;
};

// A snapshot whose network stage is in (or not yet, with loaded false).
std::shared_ptr<hwm::HardwareInfoSnapshot> Snapshot(bool isWin11, const std::vector<Adapter>& adapters,
                                                    bool loaded = true) {
    auto snapshot = hwm::HardwareInfoSnapshot::Create();
    auto* os = new hwm::OperatingSystemInfo;
    os->SetIsWin11(isWin11);
    snapshot->SetOS(os);
    for (const auto& adapter : adapters) {
        auto* record = new hwm::NetworkAdapterInfo;
        record->SetName(adapter.Name);
        record->SetDriverVersion(adapter.DriverVersion);
        record->SetDriverDate(adapter.DriverDate);
        snapshot->NetworkAdapterInfos()->Append(record);
    }
    if (loaded) snapshot->SetIsNetworkInfoLoaded(true);
    return snapshot;
}

class NetworkAdapterTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override {
        Program = velquist::testsupport::TestProgramFolder() / ("usbnet-program-" + std::to_string(++s_counter));
        fs::remove_all(Program);
        fs::create_directories(Program / "EXE");
        fs::create_symlink(VELQUIST_SYSTEM_ARIA2C, Program / "EXE" / "aria2c");
        Marker = Program / "setup-runs.txt";
        Toasts = std::make_shared<NotificationManager>();
        QObject::connect(Toasts->Items(), &QAbstractItemModel::rowsInserted, Toasts.get(),
                         [this](const QModelIndex&, int first, int) {
                             ToastTitles.push_back(Toasts->Items()->TitleAt(first).toStdString());
                         });
    }

    void TearDown() override {
        hwm::HardwareInfoMapper::SetCurrentSnapshot(nullptr);
        ExpectNoQtWarnings::TearDown();
    }

    NetworkAdapterOptions Options() {
        NetworkAdapterOptions options;
        options.RpcPort = velquist::testing::FreeLoopbackPort();
        options.Downloads.ProgramFolder = Program;
        options.Region = [this] { return Region; };
        options.Storage = velquist::utils::StorageSettings::From(velquist::services::DeploymentSettings());
        options.Storage.CdnBaseUrl = Server.Base();
        options.Downloads.AllowedHosts = {"127.0.0.1"};
        options.Downloads.PollInterval = 200ms;
        return options;
    }

    // A view model over the snapshot, with its search done.
    std::unique_ptr<NetworkAdapterViewModel> Load(const std::shared_ptr<hwm::HardwareInfoSnapshot>& snapshot) {
        hwm::HardwareInfoMapper::SetCurrentSnapshot(snapshot);
        auto vm = std::make_unique<NetworkAdapterViewModel>(nullptr, Toasts, nullptr, Options());
        EXPECT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
        return vm;
    }

    // Waits for a flow to end; whether it did.
    static bool Finish(NetworkAdapterViewModel& vm, QFuture<void> flow) {
        const bool ended = WaitUntil([&] { return flow.isFinished() && !vm.IsSetuping(); }, 60s);
        QCoreApplication::processEvents();
        return ended;
    }

    void PutPackage(const std::string& file, const std::vector<std::pair<std::string, std::string>>& entries) {
        Server.Put("/Driver/" + file, velquist::testsupport::MakeZip(Program / "scratch.zip", entries));
    }

    // An executable file from an earlier extraction: the new one is written
    // over it and keeps its mode (the extraction applies no attributes).
    void SeedExecutable(const std::string& package, const std::string& name) {
        const fs::path folder = Program / "Downloads" / fs::path(package).stem();
        fs::create_directories(folder);
        std::ofstream(folder / name) << "old";
        fs::permissions(folder / name, fs::perms::owner_all);
    }

    std::vector<std::string> Runs() const {
        std::vector<std::string> lines;
        std::istringstream text(ReadText(Marker));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    static int s_counter;
    velquist::testsupport::PackageServer Server;
    fs::path Program;
    fs::path Marker;
    NetworkEnum Region = NetworkEnum::China;
    std::shared_ptr<NotificationManager> Toasts;
    std::vector<std::string> ToastTitles;
};

int NetworkAdapterTest::s_counter = 0;

} // namespace

TEST_F(NetworkAdapterTest, TheLastUsbAdapterIsDetectedAndSelected) {
    struct Case {
        std::string Name;
        std::vector<Adapter> Adapters;
        QString Usb; // "" for none
    };
    const Case cases[] = {
        {"two usb adapters in any case",
         {{"Intel(R) Ethernet Connection I219-V", "12.19.2.45", "2021-06-01"},
          {"Realtek USB GbE Family Controller", "10.67.20.1", "2026-01-30"},
          {"Wi-Fi 6 AX201", "22.250.1.2", "2023-08-01"},
          {"ASIX AX88179 uSb 3.0 to Gigabit Ethernet Adapter", "4.20.1.0", "2025-02-11"}},
         QStringLiteral("ASIX AX88179 uSb 3.0 to Gigabit Ethernet Adapter")},
        {"one usb adapter first",
         {{"USB Ethernet", "1", "d"}, {"Intel Ethernet", "2", "e"}},
         QStringLiteral("USB Ethernet")},
        {"no usb adapter", {{"Intel Ethernet", "2", "e"}, {"Wi-Fi", "3", "f"}}, QString()},
        {"no adapter at all", {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto vm = Load(Snapshot(false, c.Adapters));
        ASSERT_EQ(vm->NetworkAdapterList()->Count(), static_cast<int>(c.Adapters.size()));
        for (int i = 0; i < vm->NetworkAdapterList()->Count(); ++i) {
            EXPECT_EQ(vm->NetworkAdapterList()->ItemAt<hwm::NetworkAdapterInfo>(i)->Name(), c.Adapters[i].Name);
        }
        if (c.Usb.isEmpty()) {
            EXPECT_EQ(vm->UsbNetworkAdapter(), nullptr);
            EXPECT_EQ(vm->SelectedAdapter(), nullptr);
            EXPECT_TRUE(vm->ShowNotFound());
        } else {
            ASSERT_NE(vm->UsbNetworkAdapter(), nullptr);
            EXPECT_EQ(vm->UsbNetworkAdapter()->Name(), c.Usb);
            EXPECT_EQ(vm->SelectedAdapter(), vm->UsbNetworkAdapter());
            EXPECT_FALSE(vm->ShowNotFound());
        }
    }
}

TEST_F(NetworkAdapterTest, TheSearchWaitsForTheNetworkStageAndKeepsWhatItTook) {
    auto pending = Snapshot(false, {{"Realtek USB GbE", "10.67", "2026-01-30"}}, false);
    hwm::HardwareInfoMapper::SetCurrentSnapshot(pending);
    NetworkAdapterViewModel vm(nullptr, Toasts, nullptr, Options());
    EXPECT_TRUE(vm.IsLoading());
    EXPECT_TRUE(vm.ShowNotFound());
    // A while goes by without the flag.
    QTest::qWait(150);
    EXPECT_TRUE(vm.IsLoading());
    EXPECT_EQ(vm.NetworkAdapterList()->Count(), 0);

    pending->SetIsNetworkInfoLoaded(true);
    ASSERT_TRUE(WaitUntil([&] { return !vm.IsLoading(); }));
    ASSERT_NE(vm.UsbNetworkAdapter(), nullptr);
    EXPECT_EQ(vm.UsbNetworkAdapter()->Name(), QStringLiteral("Realtek USB GbE"));

    // A later inventory replaces the snapshot; the page keeps its adapters.
    hwm::HardwareInfoMapper::SetCurrentSnapshot(Snapshot(false, {{"Other USB", "1", "2"}}));
    pending.reset();
    QTest::qWait(100);
    EXPECT_EQ(vm.NetworkAdapterList()->Count(), 1);
    EXPECT_EQ(vm.UsbNetworkAdapter()->Name(), QStringLiteral("Realtek USB GbE"));
    EXPECT_EQ(vm.UsbNetworkAdapter()->DriverVersion(), QStringLiteral("10.67"));
}

TEST_F(NetworkAdapterTest, ThePackageFollowsTheWindowsVersionAndTheAdapterName) {
    for (const auto& file : {Win10Asix, Win11Asix, Win10Realtek, Win11Realtek}) {
        PutPackage(file, {{"readme.txt", file}});
    }
    enum class Command { DownloadAndSetup, Axis, Realtek };
    struct Case {
        bool IsWin11;
        QString Adapter;
        Command Pressed;
        std::string Package;
    };
    const Case cases[] = {
        {false, QStringLiteral("ASIX AX88179 USB 3.0"), Command::DownloadAndSetup, Win10Asix},
        {true, QStringLiteral("ASIX AX88179 USB 3.0"), Command::DownloadAndSetup, Win11Asix},
        {true, QStringLiteral("usb asix adapter"), Command::DownloadAndSetup, Win11Asix},
        {false, QStringLiteral("Realtek USB GbE Family Controller"), Command::DownloadAndSetup, Win10Realtek},
        {true, QStringLiteral("Realtek USB GbE Family Controller"), Command::DownloadAndSetup, Win11Realtek},
        {false, QStringLiteral("Belkin USB-C Ethernet"), Command::DownloadAndSetup, Win10Realtek},
        {true, QStringLiteral("Belkin USB-C Ethernet"), Command::DownloadAndSetup, Win11Realtek},
        {false, QStringLiteral("Intel Ethernet"), Command::Axis, Win10Asix},
        {true, QStringLiteral("Intel Ethernet"), Command::Axis, Win11Asix},
        {false, QStringLiteral("Intel Ethernet"), Command::Realtek, Win10Realtek},
        {true, QStringLiteral("ASIX AX88179 USB 3.0"), Command::Realtek, Win11Realtek},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Adapter.toStdString() + (c.IsWin11 ? " on Windows 11" : " on Windows 10"));
        Server.ClearRequests();
        auto vm = Load(Snapshot(c.IsWin11, {{QStringLiteral("Wi-Fi"), {}, {}}, {c.Adapter, {}, {}}}));
        // The combo box's choice plays no part.
        vm->SetSelectedAdapter(vm->NetworkAdapterList()->ItemAt<hwm::NetworkAdapterInfo>(0));
        QFuture<void> flow = c.Pressed == Command::Axis      ? vm->DownloadAXISAsync()
                             : c.Pressed == Command::Realtek ? vm->DownloadRealtekAsync()
                                                             : vm->DownloadAndSetupAsync();
        ASSERT_TRUE(Finish(*vm, flow));
        EXPECT_EQ(Server.Requests(), std::vector<std::string>{"/Driver/" + c.Package});
        EXPECT_EQ(ReadText(Program / "Downloads" / fs::path(c.Package).stem() / "readme.txt"), c.Package);
        EXPECT_FALSE(vm->DownloadHasError());
        EXPECT_DOUBLE_EQ(vm->DownloadPercent(), 100.0);
    }
    EXPECT_TRUE(ToastTitles.empty());
}

TEST_F(NetworkAdapterTest, WithoutAUsbAdapterTheSetupCommandDoesNothing) {
    auto vm = Load(Snapshot(true, {{QStringLiteral("Intel Ethernet"), {}, {}}}));
    QFuture<void> flow = vm->DownloadAndSetupAsync();
    EXPECT_TRUE(flow.isFinished());
    EXPECT_FALSE(vm->IsSetuping());
    QTest::qWait(100);
    EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(NetworkAdapterTest, AFailedDownloadWarnsAndMarksTheBar) {
    struct Case {
        std::string Name;
        NetworkEnum Region;
    };
    // The package is missing on the server; a storage URL is not on the
    // allowed hosts; a region without a URL.
    const Case cases[] = {
        {"not found", NetworkEnum::China},
        {"host refused", NetworkEnum::SouthEast},
        {"no URL", static_cast<NetworkEnum>(9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Region = c.Region;
        ToastTitles.clear();
        const std::size_t logged = Count(LogText(), "下载驱动异常");
        auto vm = Load(Snapshot(false, {{QStringLiteral("Realtek USB GbE"), {}, {}}}));
        ASSERT_TRUE(Finish(*vm, vm->DownloadAndSetupAsync()));
        EXPECT_TRUE(vm->DownloadHasError());
        EXPECT_EQ(ToastTitles, std::vector<std::string>{"Download Failed."});
        EXPECT_EQ(Count(LogText(), "下载驱动异常"), logged + 1);
        EXPECT_FALSE(fs::exists(Program / "Downloads" / fs::path(Win10Realtek).stem()));
    }
}

TEST_F(NetworkAdapterTest, TheExtractedPackageRunsItsFirstTopLevelSetup) {
    struct Case {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Entries;
        std::vector<std::string> Seeded; // executable files of an earlier extraction
        std::string Runs;                // the name of the setup that runs, "" for none
    };
    const fs::path folder = Program / "Downloads" / fs::path(Win11Realtek).stem();
    const Case cases[] = {
        {"setup at the top",
         {{"Setup.exe", SetupScript("Setup.exe", Marker)}, {"drivers/", ""}, {"drivers/rtk.inf", "inf"}},
         {"Setup.exe"},
         "Setup.exe"},
        {"setup only in a sub-folder",
         {{"Install/", ""}, {"Install/Setup.exe", SetupScript("Install/Setup.exe", Marker)}, {"notes.txt", "n"}},
         {},
         ""},
        {"two programs: the first by name, any letter case",
         {{"b_setup.exe", SetupScript("b_setup.exe", Marker)},
          {"A_Setup.EXE", SetupScript("A_Setup.EXE", Marker)},
          {"c.exe", SetupScript("c.exe", Marker)}},
         {"b_setup.exe", "A_Setup.EXE", "c.exe"},
         "A_Setup.EXE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Program / "Downloads");
        fs::remove(Marker);
        PutPackage(Win11Realtek, c.Entries);
        for (const auto& name : c.Seeded) SeedExecutable(Win11Realtek, name);
        auto vm = Load(Snapshot(true, {{QStringLiteral("Realtek USB GbE"), {}, {}}}));
        ASSERT_TRUE(Finish(*vm, vm->DownloadAndSetupAsync()));
        if (c.Runs.empty()) {
            EXPECT_FALSE(fs::exists(Marker));
        } else {
            // Started in its own folder, without arguments; its exit code 3 changes nothing.
            EXPECT_EQ(Runs(), std::vector<std::string>{c.Runs + " " + folder.string() + " 0"});
        }
        for (const auto& [name, content] : c.Entries) {
            if (name.back() != '/') {
                EXPECT_EQ(ReadText(folder / name), content) << name;
            }
        }
        EXPECT_FALSE(vm->DownloadHasError());
        EXPECT_TRUE(ToastTitles.empty());
    }
}

TEST_F(NetworkAdapterTest, RunningTheFlowAgainFetchesExtractsAndRunsAgain) {
    PutPackage(Win10Asix, {{"Setup.exe", SetupScript("Setup.exe", Marker)}});
    SeedExecutable(Win10Asix, "Setup.exe");
    const fs::path folder = Program / "Downloads" / fs::path(Win10Asix).stem();
    std::ofstream(folder / "left-over.txt") << "from before";
    auto vm = Load(Snapshot(false, {}));
    ASSERT_TRUE(Finish(*vm, vm->DownloadAXISAsync()));
    PutPackage(Win10Asix, {{"Setup.exe", SetupScript("Setup.exe", Marker) + "# second\n"}});
    Server.ClearRequests();
    ASSERT_TRUE(Finish(*vm, vm->DownloadAXISAsync()));
    EXPECT_EQ(Server.Requests(), std::vector<std::string>{"/Driver/" + Win10Asix});
    EXPECT_EQ(Runs().size(), 2u);
    EXPECT_NE(ReadText(folder / "Setup.exe").find("# second"), std::string::npos);
    EXPECT_EQ(ReadText(folder / "left-over.txt"), "from before");
    EXPECT_EQ(ReadText(Program / "Downloads" / Win10Asix).substr(0, 2), "PK");
}

TEST_F(NetworkAdapterTest, AnArchiveThatCannotBeExtractedWarnsAndRunsNothing) {
    struct Case {
        std::string Name;
        std::function<std::string()> Package;
    };
    const Case cases[] = {
        {"an entry that leaves the folder",
         [&] {
             return velquist::testsupport::MakeZip(
                 Program / "scratch.zip",
                 {{"../evil.exe", SetupScript("evil.exe", Marker)}, {"Setup.exe", SetupScript("Setup.exe", Marker)}});
         }},
        {"not an archive", [] { return std::string("<html>maintenance</html>"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ToastTitles.clear();
        Server.Put("/Driver/" + Win10Realtek, c.Package());
        SeedExecutable(Win10Realtek, "Setup.exe");
        const std::size_t logged = Count(LogText(), "libzip 解压异常");
        auto vm = Load(Snapshot(false, {}));
        ASSERT_TRUE(Finish(*vm, vm->DownloadRealtekAsync()));
        EXPECT_EQ(ToastTitles, std::vector<std::string>{"Extract faild"});
        EXPECT_EQ(Count(LogText(), "libzip 解压异常"), logged + 1);
        EXPECT_FALSE(fs::exists(Marker));
        EXPECT_FALSE(fs::exists(Program / "Downloads" / "evil.exe"));
        EXPECT_FALSE(vm->DownloadHasError());
    }
}

TEST_F(NetworkAdapterTest, AMissingEngineEndsTheFlowSilently) {
    fs::remove(Program / "EXE" / "aria2c");
    PutPackage(Win10Realtek, {{"Setup.exe", "x"}});
    const std::size_t logged = Count(LogText(), "The network adapter driver flow failed");
    auto vm = Load(Snapshot(false, {{QStringLiteral("Realtek USB GbE"), {}, {}}}));
    vm->DownloadAndSetupCommand()->Execute();
    EXPECT_TRUE(vm->IsSetuping());
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsSetuping() && vm->DownloadAndSetupCommand()->CanExecute(); }, 30s));
    EXPECT_TRUE(ToastTitles.empty());
    EXPECT_FALSE(vm->DownloadHasError());
    EXPECT_TRUE(Server.Requests().empty());
    EXPECT_EQ(Count(LogText(), "The network adapter driver flow failed"), logged + 1);
}

// The page itself: its cards, the detail lines, and a second click while a flow runs.
class NetworkAdapterViewTest : public NetworkAdapterTest {
protected:
    void TearDown() override {
        view.reset();
        NetworkAdapterTest::TearDown();
    }

    QQuickItem* Find(const char* name) const {
        const auto found = velquist::testsupport::FindItems(view->Item(), QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.front();
    }
    QString TextOf(const char* name) const {
        QQuickItem* item = Find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    bool Visible(const char* name) const {
        QQuickItem* item = Find(name);
        return item != nullptr && item->isVisible();
    }

    QQmlEngine engine;
    std::shared_ptr<NetworkAdapterViewModel> vm;
    std::unique_ptr<velquist::views::NetworkAdapterView> view;
};

TEST_F(NetworkAdapterViewTest, LoadingNotFoundAndConnectedStates) {
    auto pending = Snapshot(
        false, {{QStringLiteral("Intel Ethernet"), QStringLiteral("12.1"), QStringLiteral("2021-06-01")}}, false);
    hwm::HardwareInfoMapper::SetCurrentSnapshot(pending);
    vm = std::make_shared<NetworkAdapterViewModel>(nullptr, Toasts, nullptr, Options());
    view = std::make_unique<velquist::views::NetworkAdapterView>(engine, vm);
    view->Item()->setSize({900, 600});
    EXPECT_TRUE(Visible("NetworkAdapterLoading"));
    EXPECT_FALSE(Find("NetworkAdapterChooser")->isEnabled());
    EXPECT_EQ(TextOf("NetworkAdapterName"), QStringLiteral("Name:  -"));
    EXPECT_EQ(TextOf("NetworkAdapterDriverVersion"), QStringLiteral("Driver version:  -"));
    EXPECT_EQ(TextOf("NetworkAdapterDriverDate"), QStringLiteral("Driver Date:  -"));

    pending->SetIsNetworkInfoLoaded(true);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    EXPECT_FALSE(Visible("NetworkAdapterLoading"));
    EXPECT_TRUE(Find("NetworkAdapterChooser")->isEnabled());
    EXPECT_TRUE(Visible("NetworkAdapterNotFound"));
    EXPECT_FALSE(Visible("NetworkAdapterConnected"));
    EXPECT_EQ(TextOf("DownloadAXISButton"), QStringLiteral("AXIS"));
    EXPECT_EQ(TextOf("DownloadRealtekButton"), QStringLiteral("Realtek"));
    // Nothing is selected without a USB adapter.
    EXPECT_EQ(Find("NetworkAdapterChooser")->property("displayText").toString(), QStringLiteral("Select"));
    EXPECT_EQ(TextOf("NetworkAdapterName"), QStringLiteral("Name:  -"));

    // Another page model with a USB adapter: the connected card.
    view.reset();
    vm.reset();
    vm = Load(
        Snapshot(false, {{QStringLiteral("Intel Ethernet"), QStringLiteral("12.1"), QStringLiteral("2021-06-01")},
                         {QStringLiteral("Realtek USB GbE"), QStringLiteral("10.67"), QStringLiteral("2026-01-30")}}));
    view = std::make_unique<velquist::views::NetworkAdapterView>(engine, vm);
    view->Item()->setSize({900, 600});
    EXPECT_FALSE(Visible("NetworkAdapterNotFound"));
    EXPECT_TRUE(Visible("NetworkAdapterConnected"));
    EXPECT_EQ(TextOf("NetworkAdapterConnectedName"),
              QStringLiteral("The currently connected network driver:  Realtek USB GbE"));
    EXPECT_EQ(TextOf("DownloadAndSetupButton"), QStringLiteral("Download"));
    EXPECT_EQ(TextOf("NetworkAdapterName"), QStringLiteral("Name:  Realtek USB GbE"));
    EXPECT_EQ(TextOf("NetworkAdapterDriverVersion"), QStringLiteral("Driver version:  10.67"));
    EXPECT_EQ(Find("NetworkAdapterChooser")->property("currentIndex").toInt(), 1);

    // Choosing the other adapter changes the detail lines only.
    QMetaObject::invokeMethod(Find("NetworkAdapterChooser"), "activated", Q_ARG(int, 0));
    EXPECT_EQ(vm->SelectedAdapter()->Name(), QStringLiteral("Intel Ethernet"));
    EXPECT_EQ(TextOf("NetworkAdapterName"), QStringLiteral("Name:  Intel Ethernet"));
    EXPECT_EQ(TextOf("NetworkAdapterDriverDate"), QStringLiteral("Driver Date:  2021-06-01"));
    EXPECT_EQ(TextOf("NetworkAdapterConnectedName"),
              QStringLiteral("The currently connected network driver:  Realtek USB GbE"));
}

TEST_F(NetworkAdapterViewTest, ASecondClickDuringAFlowStartsNothing) {
    PutPackage(Win10Asix, {{"readme.txt", "asix"}});
    PutPackage(Win10Realtek, {{"readme.txt", "realtek"}});
    Server.Hold("/Driver/" + Win10Asix);
    vm = Load(Snapshot(false, {{QStringLiteral("Intel Ethernet"), {}, {}}}));
    view = std::make_unique<velquist::views::NetworkAdapterView>(engine, vm);
    view->Item()->setSize({900, 600});
    QQuickItem* axis = Find("DownloadAXISButton");
    QQuickItem* realtek = Find("DownloadRealtekButton");
    ASSERT_NE(axis, nullptr);
    ASSERT_NE(realtek, nullptr);
    EXPECT_FALSE(Visible("NetworkAdapterSetup"));

    QMetaObject::invokeMethod(axis, "clicked");
    EXPECT_TRUE(vm->IsSetuping());
    EXPECT_FALSE(vm->DownloadAXISCommand()->CanExecute());
    EXPECT_TRUE(Visible("NetworkAdapterSetup"));
    EXPECT_FALSE(axis->isEnabled());
    EXPECT_FALSE(realtek->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !Server.Requests().empty(); }, 30s));
    // The bar shows the download's progress in the table's format.
    EXPECT_EQ(TextOf("NetworkAdapterProgressText"), QStringLiteral("Downloading 0.00%"));

    // While the download is held, the other vendor's flow starts nothing.
    QFuture<void> second = vm->DownloadRealtekAsync();
    EXPECT_TRUE(second.isFinished());
    vm->DownloadRealtekCommand()->Execute();
    EXPECT_TRUE(vm->IsSetuping());

    Server.Release("/Driver/" + Win10Asix);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsSetuping() && vm->DownloadAXISCommand()->CanExecute(); }, 60s));
    EXPECT_EQ(Server.Requests(), std::vector<std::string>{"/Driver/" + Win10Asix});
    EXPECT_FALSE(Visible("NetworkAdapterSetup"));
    EXPECT_TRUE(axis->isEnabled());
    EXPECT_TRUE(realtek->isEnabled());
    EXPECT_FALSE(fs::exists(Program / "Downloads" / Win10Realtek));
}

TEST_F(NetworkAdapterViewTest, TheBarTurnsRedWhenADownloadFails) {
    PutPackage(Win10Realtek, {{"readme.txt", "realtek"}});
    vm = Load(Snapshot(false, {{QStringLiteral("Realtek USB GbE"), {}, {}}}));
    view = std::make_unique<velquist::views::NetworkAdapterView>(engine, vm);
    QQuickItem* fill = Find("NetworkAdapterProgressFill");
    ASSERT_NE(fill, nullptr);
    ASSERT_TRUE(Finish(*vm, vm->DownloadAndSetupAsync()));
    EXPECT_EQ(fill->property("color").value<QColor>(), velquist::themes::Theme::Instance()->SuccessColor());

    Region = static_cast<NetworkEnum>(9); // a region without a download URL
    ASSERT_TRUE(Finish(*vm, vm->DownloadAndSetupAsync()));
    EXPECT_TRUE(vm->DownloadHasError());
    EXPECT_EQ(fill->property("color").value<QColor>(), velquist::themes::Theme::Instance()->ErrorColor());

    // The next download that reaches its engine starts clean.
    Region = NetworkEnum::China;
    ASSERT_TRUE(Finish(*vm, vm->DownloadAndSetupAsync()));
    EXPECT_FALSE(vm->DownloadHasError());
    EXPECT_EQ(fill->property("color").value<QColor>(), velquist::themes::Theme::Instance()->SuccessColor());
}

// In the program's main window, the adapter list opened with Space and moved
// with the arrow keys shows the row under the arrow keys apart from the list
// and the chosen adapter in bold, readable in every theme variant.
TEST_F(NetworkAdapterViewTest, TheAdapterListShowsTheArrowKeysRowAndTheChoiceInEveryTheme) {
    vm = Load(Snapshot(false, {{QStringLiteral("Intel Ethernet"), {}, {}},
                               {QStringLiteral("Realtek PCIe GbE Family Controller"), {}, {}},
                               {QStringLiteral("Wi-Fi 6 AX201"), {}, {}}}));
    vm->SetSelectedAdapter(vm->NetworkAdapterList()->ItemAt<hwm::NetworkAdapterInfo>(0));
    view = std::make_unique<velquist::views::NetworkAdapterView>(engine, vm);
    auto shell = velquist::testsupport::HostInMainWindow(engine, view->Item(), QSize(900, 600));
    ASSERT_NE(shell, nullptr);
    QQuickItem* chooser = Find("NetworkAdapterChooser");
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->property("currentIndex").toInt(), 0);

    for (const std::string& problem : velquist::testsupport::KeyboardListProblems(shell->Window(), chooser)) {
        ADD_FAILURE() << problem;
    }
    EXPECT_EQ(chooser->property("highlightedIndex").toInt(), 1);
    view.reset();
}

TEST_F(NetworkAdapterViewTest, TheContainerBuildsThePageOverItsViewModel) {
    velquist::services::ServiceCollection services;
    velquist::App::ConfigureServices(services, engine, Program);
    velquist::services::ServiceProvider provider(std::move(services));
    auto page = provider.GetRequiredService<velquist::views::NetworkAdapterView>();
    auto pageModel = provider.GetRequiredService<NetworkAdapterViewModel>();
    EXPECT_EQ(page->ViewModel(), pageModel.get());
    EXPECT_EQ(page->Item()->objectName(), QStringLiteral("NetworkAdapterView"));
    EXPECT_EQ(pageModel->DownloadsFolder(), Program / "Downloads");
    EXPECT_EQ(provider.GetRequiredService<velquist::views::NetworkAdapterView>(), page);
}
