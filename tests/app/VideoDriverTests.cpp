// The graphics-driver page over hand-built snapshots: the start-up with the
// web API played by a local server, and the one-click fix with the real aria2c
// downloading from local HTTP servers and a shell runner that starts real
// child processes in place of the driver installer.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "AppTestSupport.h"
#include "DropDownCheck.h"
#include "FakeHardware.h"
#include "LoopbackPort.h"
#include "LoopbackServer.h"
#include "Models/Hardware/HardwareInfoMapper.h"
#include "Notifications/NotificationManager.h"
#include "RecordingMessageBox.h"
#include "Themes/Theme.h"
#include "Threading/Background.h"
#include "ViewModels/VideoDriverViewModel.h"
#include "Views/MainWindow.h"
#include "Views/Pages.h"
#include "velquist/core/Services/DeploymentSettings.h"
#include "velquist/core/Services/HttpClient.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/Registry.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace hwm = velquist::models::hardware;
using velquist::hardware::VideoController;
using velquist::models::NetworkEnum;
using velquist::notifications::NotificationManager;
using velquist::testsupport::RecordingMessageBox;
using velquist::testsupport::WaitUntil;
using velquist::viewmodels::VideoDriverOptions;
using velquist::viewmodels::VideoDriverViewModel;

namespace {

using velquist::testsupport::Count;
using velquist::testsupport::LogText;
using velquist::testsupport::ReadText;

const std::string DesktopFile = "566.36-desktop-win10-win11-64bit-international-dch-whql.exe";
const std::string OfficialPath = "/Windows/566.36/" + DesktopFile;
const std::string BackupPath = "/Driver/" + DesktopFile;
const std::string VendorRoot = "https://www.vendor.test/";

// Texts of the boxes and the toast, as the English table has them.
const QString NotDch = QStringLiteral(
    "The graphics driver on the current computer is the standard version. Installing the DCH version may cause "
    "issues. Please completely uninstall the old driver before downloading and installing the new one.");
const QString DownloadFailed = QStringLiteral("Download Failed.");
const QString InstallSuccess = QStringLiteral("Installation successful, but a restart is required.");
const QString InstallFailed =
    QStringLiteral("Installation failed. Please uninstall the driver first and then reinstall it.");
const QString FixFailed = QString::fromUtf8("One-click repair didn’t complete successfully.");
const std::string UrlChanged = "Download failed. Switched automatically to a backup download URL.";

std::string Installer(std::size_t size, char seed) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(seed + (i * 7) % 91);
    return content;
}

// The four-part version whose short form is the given "xxx.yy".
std::string Wddm(const std::string& shortVersion) {
    const std::string digits = shortVersion.substr(0, 3) + shortVersion.substr(4, 2);
    return "32.0.1" + digits.substr(0, 1) + "." + digits.substr(1);
}

VideoController Controller(const std::string& name, const std::string& driverVersion) {
    VideoController gpu;
    gpu.Name = name;
    gpu.DriverVersion = driverVersion;
    gpu.Manufacturer = "NVIDIA";
    gpu.DriverDate = "2024-12-01";
    gpu.AdapterRAM = 8ull << 30;
    gpu.CurrentHorizontalResolution = 2560;
    gpu.CurrentVerticalResolution = 1440;
    gpu.CurrentRefreshRate = 144;
    return gpu;
}

// A snapshot whose graphics stage is in (or not yet, with loaded false).
std::shared_ptr<hwm::HardwareInfoSnapshot> Snapshot(const std::vector<VideoController>& gpus, bool isLaptop = false,
                                                    bool loaded = true) {
    auto snapshot = hwm::HardwareInfoSnapshot::Create();
    auto stage = std::make_shared<velquist::models::GpuStage>();
    stage->Succeeded = true;
    stage->IsLaptop = isLaptop;
    stage->Gpus = gpus;
    snapshot->SetGpuData(stage);
    snapshot->SetIsLaptop(isLaptop);
    if (loaded) snapshot->SetIsGpuInfoLoaded(true);
    return snapshot;
}

// Driver installers on 127.0.0.1: a path is served whole, dropped after a few
// bytes (a transfer that breaks off), or missing (404). Every request is
// recorded with the headers the tests look at.
class DriverServer {
public:
    struct Seen {
        std::string Path;
        std::string UserAgent;
        std::string Referer;
        std::string Accept;
        std::string Range;
        std::size_t UserAgentCount;
    };

    DriverServer() {
        _server.Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            std::shared_ptr<const File> file;
            {
                std::lock_guard lock(_mutex);
                _seen.push_back({request.path, request.get_header_value("User-Agent"),
                                 request.get_header_value("Referer"), request.get_header_value("Accept"),
                                 request.get_header_value("Range"), request.get_header_value_count("User-Agent")});
                const auto found = _files.find(request.path);
                if (found != _files.end()) file = found->second;
            }
            if (!file) {
                response.status = 404;
                return;
            }
            if (file->DropAfter) {
                response.set_content_provider(file->Content.size(), "application/octet-stream",
                                              [file](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                                  if (offset == 0) sink.write(file->Content.data(), *file->DropAfter);
                                                  return false;
                                              });
                return;
            }
            response.set_content(file->Content, "application/octet-stream");
        });
        _port = velquist::testsupport::StartOnLoopback(_server, _thread);
    }
    ~DriverServer() {
        _server.stop();
        _thread.join();
    }

    void Serve(const std::string& path, std::string content) { Put(path, {std::move(content), std::nullopt}); }
    // Announces the whole file, sends `sent` bytes and drops the connection.
    void Drop(const std::string& path, std::string content, std::size_t sent) { Put(path, {std::move(content), sent}); }
    std::vector<Seen> Requests() const {
        std::lock_guard lock(_mutex);
        return _seen;
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(_port); }

private:
    struct File {
        std::string Content;
        std::optional<std::size_t> DropAfter;
    };
    void Put(const std::string& path, File file) {
        std::lock_guard lock(_mutex);
        _files[path] = std::make_shared<const File>(std::move(file));
    }

    httplib::Server _server;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::map<std::string, std::shared_ptr<const File>> _files;
    std::vector<Seen> _seen;
    int _port = 0;
};

// The maker's web API on 127.0.0.1 with one scripted answer.
class ApiServer {
public:
    ApiServer() {
        _server.Get("/api/drivers/getnvidia", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(_mutex);
            _targets.push_back(request.target);
            response.status = _status;
            response.set_content(_body, "application/json");
        });
        _port = velquist::testsupport::StartOnLoopback(_server, _thread);
    }
    ~ApiServer() {
        _server.stop();
        _thread.join();
    }
    void Answer(int status, std::string body) {
        std::lock_guard lock(_mutex);
        _status = status;
        _body = std::move(body);
    }
    std::vector<std::string> Targets() const {
        std::lock_guard lock(_mutex);
        return _targets;
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(_port); }

private:
    httplib::Server _server;
    std::thread _thread;
    mutable std::mutex _mutex;
    int _status = 500;
    std::string _body;
    std::vector<std::string> _targets;
    int _port = 0;
};

// The graphics adapters the reader finds when the page reads them again, or
// a read that fails.
class ScriptedAdapters {
public:
    void Set(std::vector<VideoController> gpus) {
        std::lock_guard lock(_mutex);
        _gpus = std::move(gpus);
        _fails = false;
    }
    void Fail() {
        std::lock_guard lock(_mutex);
        _fails = true;
    }
    std::vector<VideoController> Get() const {
        std::lock_guard lock(_mutex);
        if (_fails) throw std::runtime_error("wmi down");
        return _gpus;
    }

private:
    mutable std::mutex _mutex;
    std::vector<VideoController> _gpus;
    bool _fails = false;
};

// Stands in for the shell: records each start and runs a real child that
// exits with the chosen code; `Installs` is what the "installer" leaves behind.
class FakeShell {
public:
    enum class Mode { Run, NoProcess, Refused };

    velquist::viewmodels::ShellRunner Runner() {
        return
            [this](const velquist::platform::ShellExecuteInfo& info) -> std::unique_ptr<velquist::platform::Process> {
                std::function<void()> effect;
                {
                    std::lock_guard lock(_mutex);
                    _calls.push_back(info);
                    effect = Installs;
                }
                if (mode == Mode::NoProcess) return nullptr;
                if (mode == Mode::Refused)
                    throw velquist::platform::NativeError("The operation was canceled by the user.", 1223);
                if (effect) effect();
                velquist::platform::ProcessStartInfo start;
                start.FileName = "/bin/sh";
                start.Arguments = {"-c", "sleep 0.2; exit " + std::to_string(exitCode)};
                return velquist::platform::Process::Start(start);
            };
    }
    std::vector<velquist::platform::ShellExecuteInfo> Calls() const {
        std::lock_guard lock(_mutex);
        return _calls;
    }

    std::atomic<Mode> mode{Mode::Run};
    std::atomic<int> exitCode{3};
    std::function<void()> Installs;

private:
    mutable std::mutex _mutex;
    std::vector<velquist::platform::ShellExecuteInfo> _calls;
};

// The exception a finished future failed with (null when it did not fail).
template <class T>
std::exception_ptr FailureOf(QFuture<T> future) {
    try {
        future.waitForFinished();
    } catch (...) {
        return velquist::threading::Unwrap(std::current_exception());
    }
    return nullptr;
}

fs::path RegistryFolder() { return fs::path(std::getenv("VELQUIST_STANDIN_DIR")) / "registry"; }

void ClearRegistry() {
    std::error_code ignored;
    fs::remove(RegistryFolder() / "HKLM.json", ignored);
}

// The NVIDIA control panel installed as a store application: a DCH system.
void SeedDch() {
    velquist::platform::RegistryKey::CreateSubKey(velquist::platform::RegistryHive::LocalMachine,
                                                  velquist::platform::RegistryView::Registry64,
                                                  std::string(velquist::services::AppxApplicationsKey) +
                                                      "\\NVIDIACorp.NVIDIAControlPanel_8.1.967.0_x64__56jybvy8sckqj");
}

class VideoDriverTest : public velquist::testsupport::ExpectNoQtWarnings {
protected:
    void SetUp() override {
        Program = velquist::testsupport::TestProgramFolder() / ("driver-program-" + std::to_string(++s_counter));
        fs::remove_all(Program);
        fs::create_directories(Program / "EXE");
        fs::create_symlink(VELQUIST_SYSTEM_ARIA2C, Program / "EXE" / "aria2c");
        ClearRegistry();
        Toasts = std::make_shared<NotificationManager>();
        QObject::connect(Toasts->Items(), &QAbstractItemModel::rowsInserted, Toasts.get(),
                         [this](const QModelIndex&, int first, int) {
                             ToastTitles.push_back(Toasts->Items()->TitleAt(first).toStdString());
                         });
        Boxes = std::make_shared<RecordingMessageBox>();
        // The reader of a refresh answers with the scripted adapters.
        auto backEnd = std::make_unique<::testing::NiceMock<velquist::testsupport::FakeBackEnd>>();
        ON_CALL(*backEnd, GetOperatingSystem())
            .WillByDefault(::testing::Return(std::make_shared<velquist::hardware::OS>()));
        ON_CALL(*backEnd, GetMemoryStatus())
            .WillByDefault(::testing::Return(std::make_shared<velquist::hardware::MemoryStatus>()));
        ON_CALL(*backEnd, GetVideoControllerList()).WillByDefault([adapters = Adapters] { return adapters->Get(); });
        hwm::HardwareInfoMapper::UseHardware(std::make_unique<velquist::hardware::HardwareInfo>(std::move(backEnd)));
    }

    void TearDown() override {
        hwm::HardwareInfoMapper::SetCurrentSnapshot(nullptr);
        velquist::testsupport::InstallQuietHardware();
        ClearRegistry();
        ExpectNoQtWarnings::TearDown();
    }

    VideoDriverOptions Options() {
        VideoDriverOptions options;
        options.RpcPort = velquist::testing::FreeLoopbackPort();
        options.Downloads.ProgramFolder = Program;
        options.Downloads.AllowedHosts = {"127.0.0.1"};
        auto& sources = options.Sources;
        sources = velquist::services::NvidiaDriverSources::From(velquist::services::DeploymentSettings());
        sources.ApiServerChina = sources.ApiServerUSEast = sources.ApiServerSouthEast = Api.Base();
        sources.DriverDownloadSite = Official.Base();
        sources.Storage.CdnBaseUrl = Backup.Base();
        sources.AllowedDownloadHosts = {"127.0.0.1"};
        sources.Region = [this] { return Region; };
        options.VendorSiteRoot = VendorRoot;
        options.Downloads.PollInterval = 200ms;
        options.RunShell = Shell.Runner();
        return options;
    }

    // A page over the snapshot, with its start-up done.
    std::shared_ptr<VideoDriverViewModel> Load(const std::shared_ptr<hwm::HardwareInfoSnapshot>& snapshot) {
        hwm::HardwareInfoMapper::SetCurrentSnapshot(snapshot);
        auto vm = std::make_shared<VideoDriverViewModel>(nullptr, std::make_shared<velquist::services::HttpClient>(),
                                                         Toasts, Boxes, Options());
        EXPECT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }, 20s));
        return vm;
    }

    // Waits for a fix to end; whether it did.
    static bool Finish(VideoDriverViewModel& vm, QFuture<void> fix) {
        const bool ended = WaitUntil([&] { return fix.isFinished(); }, 90s);
        QCoreApplication::processEvents();
        return ended && !vm.IsFixing() && !vm.IsDownloading() && !vm.IsInstalling() && vm.FixNowCommand()->CanExecute();
    }

    std::vector<QString> BoxTexts() const {
        std::vector<QString> texts;
        for (const auto& box : Boxes->boxes) texts.push_back(box.Message);
        return texts;
    }

    fs::path DriverFolder(const std::string& version = "566.36") const { return Program / "Downloads" / version; }
    QString CompletedBox(const std::string& version = "566.36") const {
        return QStringLiteral("The driver has been downloaded.\nSaved to:\n") +
               QString::fromStdString((DriverFolder(version) / "driver.exe").string());
    }

    // An RTX 3060 whose installed driver is not the built-in one: the fix is offered.
    std::shared_ptr<VideoDriverViewModel> LoadDesktop3060() {
        return Load(Snapshot({Controller("Intel(R) UHD Graphics 770", "31.0.101.4502"),
                              Controller("NVIDIA GeForce RTX 3060", Wddm("552.22"))}));
    }

    static int s_counter;
    DriverServer Official;
    DriverServer Backup;
    ApiServer Api;
    FakeShell Shell;
    std::shared_ptr<ScriptedAdapters> Adapters = std::make_shared<ScriptedAdapters>();
    fs::path Program;
    NetworkEnum Region = NetworkEnum::China;
    std::shared_ptr<NotificationManager> Toasts;
    std::vector<std::string> ToastTitles;
    std::shared_ptr<RecordingMessageBox> Boxes;
};

int VideoDriverTest::s_counter = 0;

} // namespace

TEST_F(VideoDriverTest, APcWithoutAnNvidiaAdapter) {
    SeedDch();
    auto vm = Load(Snapshot(
        {Controller("Intel(R) UHD Graphics 770", "31.0.101.4502"), Controller("AMD Radeon RX 7600", "31.0.24002.92")}));
    EXPECT_FALSE(vm->IsLoading());
    EXPECT_FALSE(vm->IsNvidia());
    EXPECT_FALSE(vm->NeedStrongUpdate());
    EXPECT_FALSE(vm->IsDCH());
    EXPECT_EQ(vm->Gpus()->Count(), 0);
    EXPECT_EQ(vm->DriverList()->Count(), 0);
    EXPECT_EQ(vm->SelectedGpu(), nullptr);
    EXPECT_EQ(vm->SelectedDriver(), nullptr);
    // Nothing to recommend for: the web API is not asked.
    EXPECT_TRUE(Api.Targets().empty());

    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    EXPECT_TRUE(Boxes->boxes.empty());
    EXPECT_TRUE(ToastTitles.empty());
    EXPECT_TRUE(Official.Requests().empty());
}

TEST_F(VideoDriverTest, TheStartUpTakesTheServicesRecommendation) {
    SeedDch();
    Api.Answer(200, R"({"needStrongUpdate":true,"recommendedVersion":"572.16","driver":{)"
                    R"("downloadUrl":"https://download.gpu-vendor.invalid/Windows/572.16/d.exe",)"
                    R"("backupUrl":"https://cdn.example.invalid/Driver/d.exe"}})");
    Region = NetworkEnum::USEast;
    // The deployment's own hosts, so that the host rule accepts the answer.
    auto options = Options();
    options.Sources.DriverDownloadSite = velquist::services::DeploymentSettings().DriverDownloadSite();
    options.Sources.AllowedDownloadHosts = velquist::services::DeploymentSettings().AllowedDownloadHosts();
    hwm::HardwareInfoMapper::SetCurrentSnapshot(Snapshot(
        {Controller("Intel Iris Xe", "31.0.101.1"), Controller("NVIDIA GeForce RTX 4070 Laptop GPU", Wddm("560.94"))},
        true));
    auto vm = std::make_shared<VideoDriverViewModel>(nullptr, std::make_shared<velquist::services::HttpClient>(),
                                                     Toasts, Boxes, options);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }, 20s));

    EXPECT_EQ(Api.Targets(),
              std::vector<std::string>{"/api/drivers/getnvidia?gpuNumber=4070&isLaptop=true&currentVersion=560.94"});
    EXPECT_TRUE(vm->IsNvidia());
    EXPECT_TRUE(vm->IsDCH());
    EXPECT_TRUE(vm->NeedStrongUpdate());
    ASSERT_EQ(vm->Gpus()->Count(), 1);
    EXPECT_EQ(vm->SelectedGpu(), vm->Gpus()->at(0));
    EXPECT_EQ(vm->SelectedGpu()->Name(), QStringLiteral("NVIDIA GeForce RTX 4070 Laptop GPU"));
    ASSERT_EQ(vm->DriverList()->Count(), 1);
    ASSERT_NE(vm->SelectedDriver(), nullptr);
    EXPECT_EQ(vm->SelectedDriver()->Item(),
              velquist::models::DriverItem("572.16", "https://download.gpu-vendor.invalid/Windows/572.16/d.exe",
                                           "https://cdn.example.invalid/Driver/d.exe"));
    EXPECT_EQ(vm->DriverWarningText(),
              QStringLiteral("NVIDIA driver version 560.94 was detected. It is strongly recommended to "
                             "update/replace to the latest stable version immediately."));

    // The request on its own, as the page makes it.
    auto again = vm->GetNvidiaDriverRecommendationAsync(3060, false, QStringLiteral("552.22"));
    ASSERT_TRUE(WaitUntil([&] { return again.isFinished(); }, 20s));
    ASSERT_TRUE(again.result().has_value());
    EXPECT_EQ(again.result()->Driver, vm->SelectedDriver()->Item());
    EXPECT_TRUE(again.result()->NeedStrongUpdate);
    EXPECT_EQ(Api.Targets().back(), "/api/drivers/getnvidia?gpuNumber=3060&isLaptop=false&currentVersion=552.22");
}

TEST_F(VideoDriverTest, WithoutAnAnswerTheBuiltInChoiceApplies) {
    struct Case {
        std::string Name;
        std::string Adapter;
        std::string Installed; // short form, "" for none
        bool IsLaptop;
        std::optional<std::string> Driver;
        bool Warning;
    };
    const Case cases[] = {
        {"notebook 4070, older driver", "NVIDIA GeForce RTX 4070 Laptop GPU", "560.94", true, "610.88", true},
        {"notebook 4070, the built-in driver", "NVIDIA GeForce RTX 4070 Laptop GPU", "610.88", true, "610.88", false},
        {"desktop 3060, a newer driver", "NVIDIA GeForce RTX 3060", "572.16", false, "566.36", true},
        {"no driver version", "NVIDIA GeForce GTX 1060", "", false, "566.36", true},
        {"a name without a number", "NVIDIA Quadro", "566.36", false, "566.36", false},
        {"model 6000 and up", "NVIDIA RTX 6000 Ada Generation", "552.22", false, std::nullopt, false},
    };
    Api.Answer(500, "busy");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto vm = Load(Snapshot({Controller(c.Adapter, c.Installed.empty() ? "" : Wddm(c.Installed))}, c.IsLaptop));
        EXPECT_TRUE(vm->IsNvidia());
        EXPECT_EQ(vm->NeedStrongUpdate(), c.Warning);
        ASSERT_EQ(vm->DriverList()->Count(), c.Driver ? 1 : 0);
        if (c.Driver) {
            ASSERT_NE(vm->SelectedDriver(), nullptr);
            const std::string file =
                *c.Driver + (c.IsLaptop ? "-notebook" : "-desktop") + "-win10-win11-64bit-international-dch-whql.exe";
            EXPECT_EQ(vm->SelectedDriver()->Item().Name, *c.Driver);
            EXPECT_EQ(vm->SelectedDriver()->Item().DownloadUrl, Official.Base() + "/Windows/" + *c.Driver + "/" + file);
            EXPECT_EQ(vm->SelectedDriver()->Item().BackupUrl, Backup.Base() + "/Driver/" + file);
        } else {
            EXPECT_EQ(vm->SelectedDriver(), nullptr);
        }
        EXPECT_EQ(vm->DriverWarningText().isEmpty(), !c.Warning);
        if (c.Warning) {
            EXPECT_TRUE(vm->DriverWarningText().startsWith(
                QStringLiteral("NVIDIA driver version %1 was detected.").arg(QString::fromStdString(c.Installed))))
                << vm->DriverWarningText().toStdString();
        }
    }
}

TEST_F(VideoDriverTest, TheStartUpWaitsForTheGraphicsStage) {
    Api.Answer(500, "");
    auto pending = Snapshot({Controller("NVIDIA GeForce RTX 3060", Wddm("552.22"))}, false, false);
    hwm::HardwareInfoMapper::SetCurrentSnapshot(pending);
    auto vm = std::make_shared<VideoDriverViewModel>(nullptr, std::make_shared<velquist::services::HttpClient>(),
                                                     Toasts, Boxes, Options());
    // A while goes by without the flag.
    QTest::qWait(200);
    EXPECT_TRUE(vm->IsLoading());
    EXPECT_FALSE(vm->IsNvidia());
    EXPECT_TRUE(Api.Targets().empty());
    // A fix before the start-up has found the adapter ends at once.
    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    EXPECT_TRUE(Boxes->boxes.empty());

    pending->SetIsGpuInfoLoaded(true);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }, 20s));
    EXPECT_TRUE(vm->IsNvidia());
    EXPECT_EQ(Api.Targets().size(), 1u);
}

TEST_F(VideoDriverTest, AFailureDuringTheStartUpClearsTheLoadingLayer) {
    Api.Answer(500, "");
    // A registry hive that cannot be read fails the DCH test.
    fs::create_directories(RegistryFolder());
    std::ofstream(RegistryFolder() / "HKLM.json") << "{ this is no JSON";
    const std::size_t logged = Count(LogText(), "The graphics-driver page's start-up failed");
    auto vm = Load(Snapshot({Controller("NVIDIA GeForce RTX 3060", Wddm("552.22"))}));
    EXPECT_FALSE(vm->IsLoading());
    EXPECT_EQ(Count(LogText(), "The graphics-driver page's start-up failed"), logged + 1);
}

TEST_F(VideoDriverTest, DchSystemDownloadsInstallsAndConfirmsTheNewVersion) {
    SeedDch();
    const std::string installer = Installer(300 * 1024, 'a');
    Official.Serve(OfficialPath, installer);
    Shell.Installs = [this] {
        Adapters->Set({Controller("Intel(R) UHD Graphics 770", "31.0.101.4502"),
                       Controller("NVIDIA GeForce RTX 3060", Wddm("566.36"))});
    };
    auto vm = LoadDesktop3060();
    ASSERT_TRUE(vm->NeedStrongUpdate());
    std::vector<std::string> states;
    Boxes->OnShow = [&](const RecordingMessageBox::Box&) {
        states.push_back(std::string(vm->IsFixing() ? "F" : "-") + (vm->IsDownloading() ? "D" : "-") +
                         (vm->IsInstalling() ? "I" : "-"));
    };
    const std::size_t exitLines = Count(LogText(), "安装驱动 exitCode：3");

    vm->FixNowCommand()->Execute();
    EXPECT_FALSE(vm->FixNowCommand()->CanExecute());
    EXPECT_TRUE(vm->IsFixing());
    EXPECT_TRUE(vm->IsDownloading());
    ASSERT_TRUE(WaitUntil([&] { return vm->FixNowCommand()->CanExecute(); }, 90s));

    EXPECT_EQ(BoxTexts(), (std::vector<QString>{CompletedBox(), InstallSuccess}));
    EXPECT_EQ(states, (std::vector<std::string>{"F--", "F-I"}));
    for (const auto& box : Boxes->boxes) {
        EXPECT_TRUE(box.Title.isEmpty());
        EXPECT_EQ(box.Buttons, velquist::messagebox::MessageBoxButtons::Ok);
        EXPECT_EQ(box.Icon, velquist::messagebox::MessageBoxIcon::None);
    }
    EXPECT_EQ(ReadText(DriverFolder() / "driver.exe"), installer);
    EXPECT_FALSE(fs::exists(DriverFolder() / "driver.exe.downloading"));
    EXPECT_TRUE(ToastTitles.empty());
    EXPECT_TRUE(Backup.Requests().empty());

    // Started elevated and silent in its own folder.
    const auto calls = Shell.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(fs::path(calls[0].File), DriverFolder() / "driver.exe");
    EXPECT_EQ(calls[0].Arguments, "-s -clean -noreboot");
    EXPECT_EQ(calls[0].Verb, "runas");
    EXPECT_EQ(calls[0].WorkingDirectory, DriverFolder());
    EXPECT_EQ(Count(LogText(), "安装驱动 exitCode：3"), exitLines + 1);

    // The adapters were read again: the new version is in place, the warning gone.
    EXPECT_FALSE(vm->NeedStrongUpdate());
    ASSERT_EQ(vm->Gpus()->Count(), 1);
    EXPECT_EQ(vm->SelectedGpu()->DriverShortVersion(), QStringLiteral("566.36"));
    EXPECT_FALSE(vm->DownloadHasError());
    EXPECT_DOUBLE_EQ(vm->DownloadPercent(), 100.0);
    EXPECT_FALSE(vm->IsLoading());
}

TEST_F(VideoDriverTest, TheOfficialRequestLooksLikeABrowserTheBackupDoesNot) {
    SeedDch();
    Official.Serve(OfficialPath, Installer(1000, 'x'));
    Backup.Serve(BackupPath, Installer(1000, 'y'));
    auto vm = LoadDesktop3060();

    const auto folder = Program / "Downloads" / "direct";
    auto official = vm->DownloadFileAsync(QString::fromStdString(Official.Base() + OfficialPath), folder,
                                          QStringLiteral("official.exe"), true);
    ASSERT_TRUE(WaitUntil([&] { return official.isFinished(); }, 60s));
    EXPECT_TRUE(official.result());
    auto backup = vm->DownloadFileAsync(QString::fromStdString(Backup.Base() + BackupPath), folder,
                                        QStringLiteral("backup.exe"), false);
    ASSERT_TRUE(WaitUntil([&] { return backup.isFinished(); }, 60s));
    EXPECT_TRUE(backup.result());

    const auto officialSeen = Official.Requests();
    ASSERT_FALSE(officialSeen.empty());
    for (const auto& seen : officialSeen) {
        EXPECT_EQ(seen.UserAgent, VideoDriverViewModel::BrowserUserAgent);
        EXPECT_EQ(seen.UserAgentCount, 1u);
        EXPECT_EQ(seen.Referer, VendorRoot);
        EXPECT_EQ(seen.Accept, "*/*");
        // One connection: no piece of the file asked for on its own.
        EXPECT_TRUE(seen.Range.empty() || seen.Range == "bytes=0-") << seen.Range;
    }
    const auto backupSeen = Backup.Requests();
    ASSERT_FALSE(backupSeen.empty());
    for (const auto& seen : backupSeen) {
        EXPECT_EQ(seen.UserAgent.find("Mozilla"), std::string::npos) << seen.UserAgent;
        EXPECT_TRUE(seen.Referer.empty()) << seen.Referer;
    }
    EXPECT_EQ(ReadText(folder / "official.exe"), Installer(1000, 'x'));
    EXPECT_EQ(ReadText(folder / "backup.exe"), Installer(1000, 'y'));
}

TEST_F(VideoDriverTest, TheBackupDownloadsTheWholeFileAfterABrokenOfficialOne) {
    SeedDch();
    // Larger than the engine's pieces, so that whole pieces of the official
    // source are recorded in the control file when its transfer breaks off.
    const std::string official = Installer(4 * 1024 * 1024, 'o');
    const std::string backup = Installer(4 * 1024 * 1024, 'b');
    Official.Drop(OfficialPath, official, 5 * 512 * 1024);
    Backup.Serve(BackupPath, backup);
    Shell.Installs = [this] { Adapters->Set({Controller("NVIDIA GeForce RTX 3060", Wddm("566.36"))}); };
    auto vm = LoadDesktop3060();
    const std::string log = LogText();
    const std::size_t switched = Count(log, "官方下载出错, 切换云存储下载");
    const std::size_t failed = Count(log, "下载驱动异常");
    bool errorShownBeforeBackup = false;
    QObject::connect(Toasts->Items(), &QAbstractItemModel::rowsInserted, vm.get(),
                     [&] { errorShownBeforeBackup = vm->DownloadHasError(); });

    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    EXPECT_EQ(ToastTitles, std::vector<std::string>{UrlChanged});
    EXPECT_TRUE(errorShownBeforeBackup);
    EXPECT_EQ(Count(LogText(), "官方下载出错, 切换云存储下载"), switched + 1);
    EXPECT_EQ(Count(LogText(), "下载驱动异常"), failed + 1);
    // Not one byte of the official source is left in the file.
    const std::string saved = ReadText(DriverFolder() / "driver.exe");
    EXPECT_EQ(saved.size(), backup.size());
    EXPECT_TRUE(saved == backup) << "the saved file holds bytes of another source";
    // The backup was fetched from its first byte, not resumed after the official bytes.
    const auto backupSeen = Backup.Requests();
    EXPECT_TRUE(std::any_of(backupSeen.begin(), backupSeen.end(), [](const DriverServer::Seen& seen) {
        return seen.Range.empty() || seen.Range.rfind("bytes=0-", 0) == 0;
    }));
    EXPECT_FALSE(fs::exists(DriverFolder() / "driver.exe.downloading"));
    EXPECT_FALSE(fs::exists(DriverFolder() / "driver.exe.downloading.aria2"));
    EXPECT_FALSE(vm->DownloadHasError());
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{CompletedBox(), InstallSuccess}));
    EXPECT_FALSE(vm->NeedStrongUpdate());
}

TEST_F(VideoDriverTest, WhenNoSourceGivesTheFile) {
    struct Case {
        std::string Name;
        NetworkEnum Region;
        std::size_t FailedDownloads;
    };
    const Case cases[] = {
        // A region without a storage address: no backup URL.
        {"no backup address", static_cast<NetworkEnum>(9), 1},
        {"the backup fails too", NetworkEnum::China, 2},
    };
    SeedDch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Region = c.Region;
        Boxes->boxes.clear();
        ToastTitles.clear();
        Official.Drop(OfficialPath, Installer(200 * 1024, 'o'), 1024);
        auto vm = LoadDesktop3060();
        const std::size_t failed = Count(LogText(), "下载驱动异常");

        ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
        EXPECT_EQ(ToastTitles, std::vector<std::string>{UrlChanged});
        EXPECT_EQ(BoxTexts(), std::vector<QString>{DownloadFailed});
        EXPECT_EQ(Count(LogText(), "下载驱动异常"), failed + c.FailedDownloads);
        EXPECT_TRUE(vm->DownloadHasError());
        EXPECT_TRUE(vm->NeedStrongUpdate());
        EXPECT_FALSE(fs::exists(DriverFolder() / "driver.exe"));
        EXPECT_FALSE(fs::exists(DriverFolder() / "driver.exe.downloading"));
        EXPECT_FALSE(fs::exists(DriverFolder() / "driver.exe.downloading.aria2"));
        EXPECT_TRUE(Shell.Calls().empty());
    }
}

TEST_F(VideoDriverTest, AMissingEngineEndsTheFixWithoutTheBackup) {
    SeedDch();
    fs::remove(Program / "EXE" / "aria2c");
    Backup.Serve(BackupPath, Installer(1000, 'b'));
    auto vm = LoadDesktop3060();
    const std::size_t logged = Count(LogText(), "一键修复失败");

    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    EXPECT_EQ(BoxTexts(), std::vector<QString>{FixFailed});
    EXPECT_TRUE(ToastTitles.empty());
    EXPECT_TRUE(Official.Requests().empty());
    EXPECT_TRUE(Backup.Requests().empty());
    EXPECT_EQ(Count(LogText(), "一键修复失败"), logged + 1);
    EXPECT_TRUE(vm->NeedStrongUpdate());
    EXPECT_FALSE(vm->DownloadHasError());
}

TEST_F(VideoDriverTest, WithoutTheDchModelTheDriverIsOnlyDownloaded) {
    Official.Serve(OfficialPath, Installer(2000, 's'));
    auto vm = LoadDesktop3060();
    ASSERT_FALSE(vm->IsDCH());
    ASSERT_TRUE(vm->NeedStrongUpdate());

    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{NotDch, CompletedBox()}));
    EXPECT_EQ(ReadText(DriverFolder() / "driver.exe"), Installer(2000, 's'));
    EXPECT_TRUE(Shell.Calls().empty());
    EXPECT_TRUE(vm->NeedStrongUpdate());
}

TEST_F(VideoDriverTest, ModelsWithoutADriverShowAtMostTheDchBox) {
    Api.Answer(500, "");
    for (const bool dch : {false, true}) {
        SCOPED_TRACE(dch ? "DCH" : "standard");
        ClearRegistry();
        if (dch) SeedDch();
        Boxes->boxes.clear();
        auto vm = Load(Snapshot({Controller("NVIDIA RTX 6000 Ada Generation", Wddm("552.22"))}));
        EXPECT_FALSE(vm->NeedStrongUpdate());
        ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
        EXPECT_EQ(BoxTexts(), dch ? std::vector<QString>{} : std::vector<QString>{NotDch});
        EXPECT_TRUE(Official.Requests().empty());
    }
}

TEST_F(VideoDriverTest, AnInstallerThatCannotStart) {
    struct Case {
        std::string Name;
        FakeShell::Mode Mode;
    };
    const Case cases[] = {
        {"no process comes back", FakeShell::Mode::NoProcess},
        {"the start is refused", FakeShell::Mode::Refused},
    };
    SeedDch();
    Official.Serve(OfficialPath, Installer(1000, 'i'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Shell.mode = c.Mode;
        Boxes->boxes.clear();
        auto vm = LoadDesktop3060();
        const std::size_t logged = Count(LogText(), "一键修复失败");
        ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
        EXPECT_EQ(BoxTexts(), (std::vector<QString>{CompletedBox(), FixFailed}));
        EXPECT_EQ(Count(LogText(), "一键修复失败"), logged + 1);
        EXPECT_TRUE(vm->NeedStrongUpdate());
    }
}

TEST_F(VideoDriverTest, AnInstallThatLeavesTheOldVersionKeepsTheWarning) {
    SeedDch();
    Official.Serve(OfficialPath, Installer(1000, 'k'));
    // A restart is still pending: the adapter keeps its old driver.
    Shell.Installs = [this] { Adapters->Set({Controller("NVIDIA GeForce RTX 3060", Wddm("552.22"))}); };
    Shell.exitCode = 1;
    auto vm = LoadDesktop3060();
    const std::size_t exitLines = Count(LogText(), "安装驱动 exitCode：1");
    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{CompletedBox(), InstallFailed}));
    EXPECT_EQ(Count(LogText(), "安装驱动 exitCode：1"), exitLines + 1);
    EXPECT_TRUE(vm->NeedStrongUpdate());
    EXPECT_FALSE(vm->DriverWarningText().isEmpty());
}

TEST_F(VideoDriverTest, AFailedReReadEndsLikeAnyOtherFailure) {
    SeedDch();
    Official.Serve(OfficialPath, Installer(1000, 'r'));
    auto vm = LoadDesktop3060();
    // The reader fails from here on.
    auto backEnd = std::make_unique<::testing::NiceMock<velquist::testsupport::FakeBackEnd>>();
    ON_CALL(*backEnd, GetOperatingSystem())
        .WillByDefault(::testing::Return(std::make_shared<velquist::hardware::OS>()));
    ON_CALL(*backEnd, GetVideoControllerList()).WillByDefault(::testing::Throw(std::runtime_error("wmi down")));
    hwm::HardwareInfoMapper::UseHardware(std::make_unique<velquist::hardware::HardwareInfo>(std::move(backEnd)));
    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{CompletedBox(), FixFailed}));
    EXPECT_FALSE(vm->IsLoading());
    EXPECT_TRUE(vm->NeedStrongUpdate());
}

TEST_F(VideoDriverTest, TwoNvidiaAdaptersAfterAFix) {
    SeedDch();
    Official.Serve(OfficialPath, Installer(1000, 't'));
    Shell.Installs = [this] {
        Adapters->Set({Controller("NVIDIA GeForce RTX 3060", Wddm("566.36")),
                       Controller("Intel(R) UHD Graphics 770", "31.0.101.4502"),
                       Controller("NVIDIA GeForce RTX 3050", Wddm("566.36"))});
    };
    auto vm = Load(Snapshot({Controller("NVIDIA GeForce RTX 3060", Wddm("552.22")),
                             Controller("NVIDIA GeForce RTX 3050", Wddm("552.22"))}));
    ASSERT_EQ(vm->Gpus()->Count(), 1);
    EXPECT_EQ(vm->SelectedGpu()->Name(), QStringLiteral("NVIDIA GeForce RTX 3060"));

    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    ASSERT_EQ(vm->Gpus()->Count(), 2);
    EXPECT_EQ(vm->Gpus()->ItemAt<hwm::GpuInfo>(0)->Name(), QStringLiteral("NVIDIA GeForce RTX 3060"));
    EXPECT_EQ(vm->Gpus()->ItemAt<hwm::GpuInfo>(1)->Name(), QStringLiteral("NVIDIA GeForce RTX 3050"));
    EXPECT_EQ(vm->SelectedGpu(), vm->Gpus()->at(1));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{CompletedBox(), InstallSuccess}));
}

TEST_F(VideoDriverTest, AnInstallThatLeavesOnlyTheBasicAdapterLeavesNothingToFix) {
    SeedDch();
    Official.Serve(OfficialPath, Installer(1000, 'b'));
    // Until the restart Windows shows its basic display adapter in place of the NVIDIA one.
    Shell.Installs = [this] { Adapters->Set({Controller("Microsoft Basic Display Adapter", "10.0.22621.1")}); };
    auto vm = LoadDesktop3060();
    ASSERT_TRUE(vm->NeedStrongUpdate());
    // Whether each selection notice announced no selection.
    std::vector<bool> noticesOfNone;
    QObject::connect(vm.get(), &VideoDriverViewModel::SelectedGpuChanged, vm.get(),
                     [&] { noticesOfNone.push_back(vm->SelectedGpu() == nullptr); });

    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{CompletedBox(), InstallFailed}));
    EXPECT_EQ(vm->Gpus()->Count(), 0);
    EXPECT_EQ(vm->SelectedGpu(), nullptr);
    EXPECT_EQ(noticesOfNone, std::vector<bool>{true});
    EXPECT_FALSE(vm->IsNvidia());
    EXPECT_FALSE(vm->NeedStrongUpdate());

    // As on a PC without an NVIDIA adapter: a further fix ends at once, with no box and no download.
    Boxes->boxes.clear();
    const std::size_t requests = Official.Requests().size();
    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    EXPECT_TRUE(Boxes->boxes.empty());
    EXPECT_EQ(Official.Requests().size(), requests);
    EXPECT_EQ(Shell.Calls().size(), 1u);
}

TEST_F(VideoDriverTest, EveryReReadLeavesSelectionAndFlagsAgreeingWithTheList) {
    struct Case {
        std::string Name;
        std::vector<VideoController> Found;
        int Listed;
        bool Nvidia;
        bool Warning;
    };
    const auto intel = Controller("Intel(R) UHD Graphics 770", "31.0.101.4502");
    const Case cases[] = {
        {"the NVIDIA adapter with its old driver",
         {intel, Controller("NVIDIA GeForce RTX 3060", Wddm("552.22"))},
         1,
         true,
         true},
        {"only the basic display adapter",
         {Controller("Microsoft Basic Display Adapter", "10.0.22621.1")},
         0,
         false,
         false},
        // A warning that went with the adapters is not raised again without asking the service.
        {"two NVIDIA adapters again",
         {Controller("NVIDIA GeForce RTX 3060", Wddm("552.22")), intel,
          Controller("NVIDIA GeForce RTX 3050", Wddm("552.22"))},
         2,
         true,
         false},
        {"no adapter at all", {}, 0, false, false},
    };
    Api.Answer(500, "");
    auto vm = LoadDesktop3060();
    ASSERT_TRUE(vm->NeedStrongUpdate());
    hwm::GpuInfo* announced = vm->SelectedGpu();
    QObject::connect(vm.get(), &VideoDriverViewModel::SelectedGpuChanged, vm.get(),
                     [&] { announced = vm->SelectedGpu(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Adapters->Set(c.Found);
        auto refresh = vm->RefreshAsync();
        ASSERT_TRUE(WaitUntil([&] { return refresh.isFinished(); }, 20s));
        ASSERT_EQ(vm->Gpus()->Count(), c.Listed);
        EXPECT_EQ(vm->SelectedGpu(), c.Listed > 0 ? vm->Gpus()->at(c.Listed - 1) : nullptr);
        // The last notice announced the selection that holds now.
        EXPECT_EQ(announced, vm->SelectedGpu());
        EXPECT_EQ(vm->IsNvidia(), c.Nvidia);
        EXPECT_EQ(vm->NeedStrongUpdate(), c.Warning);
        EXPECT_FALSE(vm->IsLoading());
    }
}

TEST_F(VideoDriverTest, AFailedReReadIsLoggedAndThePageStaysAsItWas) {
    SeedDch();
    Official.Serve(OfficialPath, Installer(1000, 'f'));
    Shell.Installs = [this] { Adapters->Set({Controller("NVIDIA GeForce RTX 3060", Wddm("566.36"))}); };
    Api.Answer(500, "");
    auto vm = LoadDesktop3060();
    hwm::GpuInfo* shown = vm->SelectedGpu();
    ASSERT_NE(shown, nullptr);
    // The page's own line, not the reader's.
    const std::string pageLine = "Reading the graphics adapters again failed: ";
    const std::size_t before = Count(LogText(), pageLine);

    Adapters->Fail();
    auto refresh = vm->RefreshAsync();
    EXPECT_TRUE(vm->IsLoading());
    ASSERT_TRUE(WaitUntil([&] { return refresh.isFinished(); }, 20s));
    EXPECT_EQ(Count(LogText(), pageLine), before + 1);
    EXPECT_FALSE(vm->IsLoading());
    ASSERT_EQ(vm->Gpus()->Count(), 1);
    EXPECT_EQ(vm->SelectedGpu(), shown);
    EXPECT_TRUE(vm->IsNvidia());
    EXPECT_TRUE(vm->NeedStrongUpdate());
    EXPECT_TRUE(vm->FixNowCommand()->CanExecute());

    // Still usable: the fix runs to its end and reads the adapters again.
    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{CompletedBox(), InstallSuccess}));
    ASSERT_EQ(vm->Gpus()->Count(), 1);
    EXPECT_EQ(vm->SelectedGpu()->DriverShortVersion(), QStringLiteral("566.36"));
    EXPECT_FALSE(vm->NeedStrongUpdate());
}

TEST_F(VideoDriverTest, AFailedTransferShowsTheErrorBeforeTheDownloadAnswers) {
    auto vm = Load(Snapshot({}));
    ASSERT_FALSE(vm->DownloadHasError());
    Official.Serve(OfficialPath, Installer(1000, 'd'));
    const auto folder = Program / "Downloads" / "direct";
    struct Case {
        std::string Name;
        std::string Path;
        bool Downloaded;
    };
    // Missing on the server, then found: each answer comes with its face.
    const Case cases[] = {{"a missing file", "/Windows/566.36/missing.exe", false},
                          {"a whole file", OfficialPath, true},
                          {"a missing file again", "/Windows/566.36/missing.exe", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::optional<bool> errorAtTheAnswer;
        auto download = vm->DownloadFileAsync(QString::fromStdString(Official.Base() + c.Path), folder,
                                              QStringLiteral("driver.exe"), true);
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (download.isFinished() && !errorAtTheAnswer) errorAtTheAnswer = vm->DownloadHasError();
                return download.isFinished();
            },
            60s));
        ASSERT_EQ(FailureOf(download), nullptr);
        EXPECT_EQ(download.result(), c.Downloaded);
        EXPECT_EQ(errorAtTheAnswer, !c.Downloaded);
        EXPECT_EQ(vm->DownloadHasError(), !c.Downloaded);
    }
}

TEST_F(VideoDriverTest, InstallFromOriginalExe) {
    auto vm = Load(Snapshot({}));
    // No file: nothing is started.
    auto missing = vm->InstallFromOriginalExeAsync(Program / "nothing" / "driver.exe", true);
    ASSERT_TRUE(WaitUntil([&] { return missing.isFinished(); }));
    EXPECT_THROW(std::rethrow_exception(FailureOf(missing)), velquist::platform::FileNotFoundError);
    EXPECT_TRUE(Shell.Calls().empty());

    const fs::path exe = Program / "setup folder" / "driver.exe";
    fs::create_directories(exe.parent_path());
    std::ofstream(exe) << "MZ";
    Shell.exitCode = 7;
    auto loud = vm->InstallFromOriginalExeAsync(exe, false);
    ASSERT_TRUE(WaitUntil([&] { return loud.isFinished(); }));
    EXPECT_EQ(loud.result(), 7);
    const auto calls = Shell.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Arguments, "");
    EXPECT_EQ(calls[0].Verb, "runas");
    EXPECT_EQ(calls[0].WorkingDirectory, exe.parent_path());

    // A stop token ends the wait; the installer is left to run.
    Shell.exitCode = 0;
    std::stop_source stop;
    stop.request_stop();
    auto stopped = vm->InstallFromOriginalExeAsync(exe, true, stop.get_token());
    ASSERT_TRUE(WaitUntil([&] { return stopped.isFinished(); }));
    EXPECT_THROW(std::rethrow_exception(FailureOf(stopped)), velquist::platform::OperationCanceledError);
}

TEST_F(VideoDriverTest, ChangeNoticesOnlyOnRealChanges) {
    Api.Answer(500, "");
    auto vm = LoadDesktop3060();
    ASSERT_NE(vm->SelectedDriver(), nullptr);
    int driverNotices = 0;
    QObject::connect(vm.get(), &VideoDriverViewModel::SelectedDriverChanged, [&] { ++driverNotices; });
    // An equal driver in another entry is no change.
    velquist::models::DriverItemEntry same(vm->SelectedDriver()->Item());
    vm->SetSelectedDriver(&same);
    EXPECT_EQ(driverNotices, 0);
    EXPECT_NE(vm->SelectedDriver(), &same);
    vm->SetSelectedDriver(nullptr);
    EXPECT_EQ(driverNotices, 1);
    vm->SetSelectedDriver(nullptr);
    EXPECT_EQ(driverNotices, 1);
    int gpuNotices = 0;
    QObject::connect(vm.get(), &VideoDriverViewModel::SelectedGpuChanged, [&] { ++gpuNotices; });
    vm->SetSelectedGpu(vm->SelectedGpu());
    EXPECT_EQ(gpuNotices, 0);
}

// ---- the page itself ----

class VideoDriverViewTest : public VideoDriverTest {
protected:
    void TearDown() override {
        view.reset();
        VideoDriverTest::TearDown();
    }

    void Show(std::shared_ptr<VideoDriverViewModel> model) {
        vm = std::move(model);
        view = std::make_unique<velquist::views::VideoDriverView>(engine, vm);
        view->Item()->setSize({1000, 700});
    }
    QQuickItem* Find(const char* name) const {
        const auto found = velquist::testsupport::FindItems(view->Item(), QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.front();
    }
    std::string TextOf(const char* name) const {
        QQuickItem* item = Find(name);
        return item ? item->property("text").toString().toStdString() : std::string("<missing>");
    }
    bool Visible(const char* name) const {
        QQuickItem* item = Find(name);
        return item != nullptr && item->isVisible();
    }

    QQmlEngine engine;
    std::shared_ptr<VideoDriverViewModel> vm;
    std::unique_ptr<velquist::views::VideoDriverView> view;
};

TEST_F(VideoDriverViewTest, LoadingAndNoAdapter) {
    auto pending = Snapshot({Controller("Intel(R) UHD Graphics 770", "31.0.101.4502")}, false, false);
    hwm::HardwareInfoMapper::SetCurrentSnapshot(pending);
    Show(std::make_shared<VideoDriverViewModel>(nullptr, std::make_shared<velquist::services::HttpClient>(), Toasts,
                                                Boxes, Options()));
    EXPECT_TRUE(Visible("VideoDriverLoading"));
    // The green card already lies under the loading layer.
    EXPECT_TRUE(Visible("VideoDriverOkCard"));
    EXPECT_EQ(TextOf("PageViewTitle"), std::string("Video Driver"));

    pending->SetIsGpuInfoLoaded(true);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    EXPECT_FALSE(Visible("VideoDriverLoading"));
    EXPECT_EQ(Find("VideoDriverGpuChooser")->property("displayText").toString(), QStringLiteral("Select"));
    for (const char* line : {"VideoDriverName", "VideoDriverAdapterRAM", "VideoDriverManufacturer",
                             "VideoDriverDriverVersion", "VideoDriverDriverDate", "VideoDriverResolution"}) {
        EXPECT_TRUE(TextOf(line).ends_with(":  -")) << line << ": " << TextOf(line);
    }
    EXPECT_TRUE(Visible("VideoDriverOkCard"));
    EXPECT_EQ(TextOf("VideoDriverOkText"), std::string("The current graphics driver version complies with the "
                                                       "required standards; no update is necessary."));
    EXPECT_FALSE(Visible("VideoDriverUpdateCard"));
    EXPECT_FALSE(Visible("VideoDriverDownloadCard"));
    EXPECT_FALSE(Visible("VideoDriverInstallCard"));
}

TEST_F(VideoDriverViewTest, TheAdapterLinesAndTheWarningCard) {
    Api.Answer(500, "");
    auto gpu = Controller("NVIDIA GeForce RTX 3060", Wddm("552.22"));
    auto odd = Controller("NVIDIA Odd", "");
    Show(Load(Snapshot({gpu})));
    EXPECT_EQ(TextOf("VideoDriverName"), std::string("Name:  NVIDIA GeForce RTX 3060"));
    EXPECT_EQ(TextOf("VideoDriverAdapterRAM"), std::string("Adapter RAM:  8.00 GB"));
    EXPECT_EQ(TextOf("VideoDriverManufacturer"), std::string("Manufacturer:  NVIDIA"));
    EXPECT_EQ(TextOf("VideoDriverDriverVersion"), "Driver version:  " + Wddm("552.22") + "  ( 552.22  )");
    EXPECT_EQ(TextOf("VideoDriverDriverDate"), std::string("Driver Date:  2024-12-01"));
    EXPECT_EQ(TextOf("VideoDriverResolution"), std::string("Resolution:  2560  x  1440  /  Refresh rate (Hz) :  144"));
    EXPECT_EQ(Find("VideoDriverGpuChooser")->property("displayText").toString(),
              QStringLiteral("NVIDIA GeForce RTX 3060"));

    EXPECT_FALSE(Visible("VideoDriverOkCard"));
    EXPECT_TRUE(Visible("VideoDriverUpdateCard"));
    EXPECT_EQ(TextOf("VideoDriverWarning"), vm->DriverWarningText().toStdString());
    EXPECT_EQ(TextOf("VideoDriverFixButton"), std::string("Download and install the recommended NVIDIA driver."));
    EXPECT_TRUE(Find("VideoDriverFixButton")->isEnabled());
    EXPECT_EQ(Find("VideoDriverDriverChooser")->property("displayText").toString(), QStringLiteral("566.36"));

    // No driver version: nothing between the parentheses.
    view.reset();
    Show(Load(Snapshot({odd})));
    EXPECT_EQ(TextOf("VideoDriverDriverVersion"), std::string("Driver version:    (   )"));
}

// In the program's main window, the adapter list opened with Space and moved
// with the arrow keys shows the row under the arrow keys apart from the list
// and the chosen adapter in bold, readable in every theme variant; so does the
// driver list with its one offered driver.
TEST_F(VideoDriverViewTest, TheListsShowTheArrowKeysRowAndTheChoiceInEveryTheme) {
    Api.Answer(500, "");
    Show(Load(Snapshot({Controller("NVIDIA GeForce RTX 3060", Wddm("552.22"))})));
    Adapters->Set(
        {Controller("NVIDIA GeForce RTX 3060", Wddm("552.22")), Controller("NVIDIA GeForce RTX 3050", Wddm("552.22"))});
    auto refresh = vm->RefreshAsync();
    ASSERT_TRUE(WaitUntil([&] { return refresh.isFinished(); }, 20s));
    auto shell = velquist::testsupport::HostInMainWindow(engine, view->Item(), QSize(1000, 700));
    ASSERT_NE(shell, nullptr);

    QQuickItem* gpus = Find("VideoDriverGpuChooser");
    ASSERT_NE(gpus, nullptr);
    ASSERT_EQ(gpus->property("count").toInt(), 2);
    for (const std::string& problem : velquist::testsupport::KeyboardListProblems(shell->Window(), gpus)) {
        ADD_FAILURE() << "adapters: " << problem;
    }
    QTest::keyClick(shell->Window(), Qt::Key_Escape);
    auto* popup = gpus->property("popup").value<QObject*>();
    ASSERT_TRUE(WaitUntil([&] { return !popup->property("visible").toBool(); }));

    QQuickItem* drivers = Find("VideoDriverDriverChooser");
    ASSERT_NE(drivers, nullptr);
    ASSERT_EQ(drivers->property("count").toInt(), 1);
    drivers->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(shell->Window(), Qt::Key_Space);
    popup = drivers->property("popup").value<QObject*>();
    ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
    ASSERT_EQ(drivers->property("highlightedIndex").toInt(), 0);
    for (const std::string& problem : velquist::testsupport::OpenListProblems(drivers)) {
        ADD_FAILURE() << "drivers: " << problem;
    }
    view.reset();
}

TEST_F(VideoDriverViewTest, InANarrowPageTheDriverChoiceGoesUnderTheWarning) {
    Api.Answer(500, "");
    Show(Load(Snapshot({Controller("NVIDIA GeForce RTX 3060", Wddm("552.22"))})));
    QQuickItem* warning = Find("VideoDriverWarning");
    QQuickItem* chooser = Find("VideoDriverDriverChooser");
    QQuickItem* fix = Find("VideoDriverFixButton");
    ASSERT_TRUE(warning && chooser && fix);
    // Layouts settle only in a window.
    QQuickWindow window;
    view->Item()->setParentItem(window.contentItem());
    window.resize(1100, 800);
    window.show();
    auto rect = [](QQuickItem* item) { return item->mapRectToScene(item->boundingRect()); };
    struct Case {
        qreal PageWidth;
        bool Stacked;
    };
    for (const Case c : {Case{1000, false}, Case{520, true}}) {
        view->Item()->setWidth(c.PageWidth);
        // Nothing overlaps the driver choice once the layout has settled.
        EXPECT_TRUE(WaitUntil([&] {
            return !rect(warning).intersects(rect(chooser)) && !rect(fix).intersects(rect(chooser));
        })) << c.PageWidth;
        EXPECT_EQ(rect(chooser).top() >= rect(warning).bottom(), c.Stacked) << c.PageWidth;
        // The warning keeps a readable column either way.
        EXPECT_GE(rect(warning).width(), 320) << c.PageWidth;
    }
}

TEST_F(VideoDriverViewTest, TheCardsFollowTheFixAndTheBarsTheirFaces) {
    Api.Answer(500, "");
    Official.Drop(OfficialPath, Installer(100 * 1024, 'v'), 100);
    SeedDch();
    Show(LoadDesktop3060());
    struct Seen {
        bool Download;
        bool Install;
        bool FixEnabled;
        bool ChooserEnabled;
        QString DownloadFace;
        QString InstallFace;
    };
    std::vector<Seen> seen;
    auto look = [&] {
        seen.push_back({Visible("VideoDriverDownloadCard"), Visible("VideoDriverInstallCard"),
                        Find("VideoDriverFixButton")->isEnabled(), Find("VideoDriverGpuChooser")->isEnabled(),
                        Find("VideoDriverDownloadBar")->property("styleClass").toString(),
                        Find("VideoDriverInstallBar")->property("styleClass").toString()});
    };
    // The toast comes while the download card still shows its failed bar.
    QObject::connect(Toasts->Items(), &QAbstractItemModel::rowsInserted, vm.get(), look);
    Boxes->OnShow = [&](const RecordingMessageBox::Box&) { look(); };

    auto fix = vm->FixNowCommand()->ExecuteAsync();
    EXPECT_TRUE(Visible("VideoDriverDownloadCard"));
    EXPECT_FALSE(Find("VideoDriverFixButton")->isEnabled());
    EXPECT_FALSE(Find("VideoDriverDriverChooser")->isEnabled());
    EXPECT_EQ(Find("VideoDriverDownloadBar")->property("styleClass").toString(), QStringLiteral("Success"));
    ASSERT_TRUE(Finish(*vm, fix));

    // The toast over the red bar, then the box after the backup failed too.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].Download);
    EXPECT_EQ(seen[0].DownloadFace, QStringLiteral("Danger"));
    EXPECT_EQ(seen[0].InstallFace, QStringLiteral("Danger"));
    EXPECT_FALSE(seen[0].FixEnabled);
    EXPECT_FALSE(seen[0].ChooserEnabled);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{DownloadFailed});
    // Afterwards the cards are gone and the controls usable again.
    EXPECT_FALSE(Visible("VideoDriverDownloadCard"));
    EXPECT_FALSE(Visible("VideoDriverInstallCard"));
    EXPECT_TRUE(Find("VideoDriverFixButton")->isEnabled());
    EXPECT_TRUE(Find("VideoDriverGpuChooser")->isEnabled());
    EXPECT_EQ(TextOf("StatusBarText").substr(0, 12), "Downloading ");
}

TEST_F(VideoDriverViewTest, AnInstallShowsItsCard) {
    SeedDch();
    Api.Answer(500, "");
    Official.Serve(OfficialPath, Installer(1000, 'n'));
    Shell.Installs = [this] { Adapters->Set({Controller("NVIDIA GeForce RTX 3060", Wddm("566.36"))}); };
    Show(LoadDesktop3060());
    std::vector<std::pair<bool, bool>> cards;
    Boxes->OnShow = [&](const RecordingMessageBox::Box&) {
        cards.emplace_back(Visible("VideoDriverDownloadCard"), Visible("VideoDriverInstallCard"));
    };
    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    // The completed box after the download card went; the result box over the install card.
    EXPECT_EQ(cards, (std::vector<std::pair<bool, bool>>{{false, false}, {false, true}}));
    EXPECT_EQ(Find("VideoDriverInstallBar")->property("styleClass").toString(), QStringLiteral("Success"));
    EXPECT_TRUE(Find("VideoDriverInstallBar")->property("indeterminate").toBool());
    // The warning went with the new version.
    EXPECT_TRUE(Visible("VideoDriverOkCard"));
    EXPECT_FALSE(Visible("VideoDriverUpdateCard"));
}

TEST_F(VideoDriverViewTest, AnInstallThatLeavesNoNvidiaAdapterShowsNoAdapterAndNoFix) {
    SeedDch();
    Api.Answer(500, "");
    Official.Serve(OfficialPath, Installer(1000, 'e'));
    Shell.Installs = [this] { Adapters->Set({Controller("Microsoft Basic Display Adapter", "10.0.22621.1")}); };
    Show(LoadDesktop3060());
    ASSERT_TRUE(Visible("VideoDriverUpdateCard"));
    ASSERT_TRUE(Finish(*vm, vm->FixNowCommand()->ExecuteAsync()));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{CompletedBox(), InstallFailed}));
    // As the page shows a PC without one: the placeholder, "-" on every line, no update card.
    EXPECT_EQ(Find("VideoDriverGpuChooser")->property("displayText").toString(), QStringLiteral("Select"));
    for (const char* line : {"VideoDriverName", "VideoDriverDriverVersion", "VideoDriverResolution"}) {
        EXPECT_TRUE(TextOf(line).ends_with(":  -")) << line << ": " << TextOf(line);
    }
    EXPECT_FALSE(Visible("VideoDriverUpdateCard"));
    EXPECT_FALSE(Visible("VideoDriverFixButton"));
    EXPECT_TRUE(Visible("VideoDriverOkCard"));
}

TEST_F(VideoDriverViewTest, TheGreenCardStaysLightInADarkTheme) {
    Api.Answer(500, "");
    auto* theme = velquist::themes::Theme::Instance();
    const QString before = theme->RequestedVariant();
    theme->requestVariant(QStringLiteral("Dark"));
    Show(Load(Snapshot({Controller("NVIDIA GeForce RTX 3060", Wddm("566.36"))})));
    QQuickItem* card = Find("VideoDriverOkCard");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    auto* background = card->property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->property("color").value<QColor>(), QColor(QStringLiteral("#FFE3F6C5")));
    EXPECT_EQ(Find("VideoDriverOkText")->property("color").value<QColor>(), QColor(QStringLiteral("#FF1B1B1B")));
    theme->requestVariant(before);
}
