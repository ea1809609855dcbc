#include "ViewModels/NetworkAdapterViewModel.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <system_error>

#include <QMetaProperty>
#include <QPromise>
#include <QQuickItem>

#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/MessageBoxService.h"
#include "Models/Hardware/HardwareInfoMapper.h"
#include "Notifications/NotificationManager.h"
#include "Threading/Background.h"
#include "ViewModels/DriverDownload.h"
#include "Threading/CommandGuard.h"
#include "velquist/core/Services/Preferences.h"
#include "velquist/core/Utils/NetworkUtils.h"
#include "velquist/core/Utils/SetupProgram.h"
#include "velquist/core/Utils/TextEncoding.h"
#include "velquist/core/Utils/ZipExtractor.h"
#include "velquist/platform/KnownFolders.h"

namespace velquist::viewmodels {

namespace {

using models::hardware::HardwareInfoMapper;
using models::hardware::NetworkAdapterInfo;

constexpr std::chrono::milliseconds ToastTime{5000};

bool ContainsIgnoringCase(const QString& text, QLatin1String word) { return text.contains(word, Qt::CaseInsensitive); }

std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The page keeps records of its own: a later inventory replaces the snapshot
// and its records, but not what the page took from it.
NetworkAdapterInfo* CopyRecord(const NetworkAdapterInfo& source) {
    auto* copy = new NetworkAdapterInfo;
    const QMetaObject* meta = source.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isWritable()) property.write(copy, property.read(&source));
    }
    return copy;
}

} // namespace

const std::map<std::string, std::string>& NetworkAdapterViewModel::FileNameMap() {
    static const std::map<std::string, std::string> map = {
        {"win11-asix", "ASIX_USB_Ethernet_Win11_x64_v4.22.1.0_Drivers_Setup_v2.1.0.0.zip"},
        {"win11-realtek", "Install_USB_Win11_11022_20_02062026.zip"},
        {"win10-asix", "ASIX_USB_Ethernet_Win10_x64_v4.20.1.0_Drivers_Setup_v2.1.0.0.zip"},
        {"win10-realtek", "Install_USB_Win10_10067_20_01302026.zip"},
    };
    return map;
}

std::string NetworkAdapterViewModel::PackageKey(bool isWin11, const std::string& vendor) {
    return std::string(isWin11 ? "win11" : "win10") + "-" + vendor;
}

std::string_view NetworkAdapterViewModel::BucketFor(models::NetworkEnum region) {
    return region == models::NetworkEnum::SouthEast ? utils::NetworkUtils::SouthEastBucket
                                                    : utils::NetworkUtils::MainBucket;
}

std::string NetworkAdapterViewModel::PackageUrl(const utils::StorageSettings& storage, models::NetworkEnum region,
                                                const std::string& packageFileName) {
    return utils::NetworkUtils::GetDownloadUrl(storage, region, BucketFor(region), "Driver/" + packageFileName);
}

std::filesystem::path NetworkAdapterViewModel::FindSetupProgram(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> programs;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (LowerAscii(it->path().extension().string()) == ".exe") programs.push_back(it->path());
    }
    // By name, letter case ignored as Windows lists them, so every file system
    // gives the same first program.
    std::sort(programs.begin(), programs.end(), [](const auto& a, const auto& b) {
        const std::string left = a.filename().string();
        const std::string right = b.filename().string();
        const std::string lowerLeft = LowerAscii(left);
        const std::string lowerRight = LowerAscii(right);
        return lowerLeft != lowerRight ? lowerLeft < lowerRight : left < right;
    });
    return programs.empty() ? std::filesystem::path() : programs.front();
}

NetworkAdapterViewModel::NetworkAdapterViewModel(
    std::shared_ptr<logging::Logger> logger, std::shared_ptr<notifications::NotificationManager> notificationManager,
    std::shared_ptr<messagebox::IMessageBoxService> messageBoxService, NetworkAdapterOptions options)
    : _logger(std::move(logger)), _notificationManager(std::move(notificationManager)),
      _messageBoxService(std::move(messageBoxService)), _options(std::move(options)),
      _networkAdapterList(new models::ObjectListModel(this)) {
    if (!_logger) _logger = logging::GetLogger("NetworkAdapterViewModel");
    StartSearch();
}

NetworkAdapterViewModel::~NetworkAdapterViewModel() { _searchStop.request_stop(); }

void NetworkAdapterViewModel::SetIsLoading(bool value) {
    SetProperty(_isLoading, value, "IsLoading", &NetworkAdapterViewModel::IsLoadingChanged);
}

void NetworkAdapterViewModel::SetIsSetuping(bool value) {
    SetProperty(_isSetuping, value, "IsSetuping", &NetworkAdapterViewModel::IsSetupingChanged);
}

void NetworkAdapterViewModel::SetUsbNetworkAdapter(NetworkAdapterInfo* value) {
    if (SetProperty(_usbNetworkAdapter, value, "UsbNetworkAdapter",
                    &NetworkAdapterViewModel::UsbNetworkAdapterChanged)) {
        OnUsbNetworkAdapterChanged(value);
    }
}

void NetworkAdapterViewModel::OnUsbNetworkAdapterChanged(NetworkAdapterInfo* value) {
    SetShowNotFound(value == nullptr);
}

void NetworkAdapterViewModel::SetSelectedAdapter(NetworkAdapterInfo* value) {
    SetProperty(_selectedAdapter, value, "SelectedAdapter", &NetworkAdapterViewModel::SelectedAdapterChanged);
}

void NetworkAdapterViewModel::SetDownloadPercent(double value) {
    SetProperty(_downloadPercent, value, "DownloadPercent", &NetworkAdapterViewModel::DownloadPercentChanged);
}

void NetworkAdapterViewModel::SetDownloadHasError(bool value) {
    SetProperty(_downloadHasError, value, "DownloadHasError", &NetworkAdapterViewModel::DownloadHasErrorChanged);
}

void NetworkAdapterViewModel::SetShowNotFound(bool value) {
    SetProperty(_showNotFound, value, "ShowNotFound", &NetworkAdapterViewModel::ShowNotFoundChanged);
}

std::filesystem::path NetworkAdapterViewModel::DownloadsFolder() const {
    const std::filesystem::path program =
        _options.ProgramFolder.empty() ? platform::ProgramFolder() : _options.ProgramFolder;
    return program / "Downloads";
}

void NetworkAdapterViewModel::StartSearch() {
    const std::stop_token stop = _searchStop.get_token();
    const std::chrono::milliseconds interval = _options.SnapshotPollInterval;
    auto wait = threading::RunAsync([stop, interval]() -> HardwareInfoMapper::SnapshotPtr {
        const std::stop_token shutdown = threading::ShutdownToken();
        while (!stop.stop_requested() && !shutdown.stop_requested()) {
            auto snapshot = HardwareInfoMapper::CurrentSnapshot();
            if (snapshot && snapshot->IsNetworkInfoLoaded()) return snapshot;
            threading::Pause(interval, stop, shutdown);
        }
        return nullptr;
    });
    auto logger = _logger;
    threading::ContinueOn(
        wait, this,
        [this](const HardwareInfoMapper::SnapshotPtr& snapshot) {
            if (!snapshot) return;
            threading::Guarded(_logger, "Reading the network adapters",
                               [&] { TakeAdapters(snapshot->NetworkAdapterInfos()); });
            SetIsLoading(false);
        },
        [logger](std::exception_ptr error) {
            logger->Error("Waiting for the network adapters failed: {Error}", threading::ExceptionText(error));
        });
}

void NetworkAdapterViewModel::TakeAdapters(const models::ObjectListModel* adapters) {
    _networkAdapterList->Clear();
    if (adapters == nullptr) return;
    for (int i = 0; i < adapters->Count(); ++i) {
        const auto* source = adapters->ItemAt<NetworkAdapterInfo>(i);
        if (source == nullptr) continue;
        NetworkAdapterInfo* adapter = CopyRecord(*source);
        _networkAdapterList->Append(adapter);
        if (ContainsIgnoringCase(adapter->Name(), QLatin1String("usb"))) {
            SetUsbNetworkAdapter(adapter);
            SetSelectedAdapter(adapter);
        }
    }
}

void NetworkAdapterViewModel::RunCommand(bool& running, void (NetworkAdapterViewModel::*changed)(),
                                         QFuture<void> (NetworkAdapterViewModel::*flow)()) {
    if (running) return;
    running = true;
    emit(this->*changed)();
    auto ended = [this, &running, changed] {
        running = false;
        emit(this->*changed)();
    };
    QFuture<void> done;
    if (!threading::Guarded(_logger, "The driver flow", [&] { done = (this->*flow)(); })) {
        ended();
        return;
    }
    threading::ContinueOn(done, this, ended, [ended](std::exception_ptr) { ended(); });
}

void NetworkAdapterViewModel::DownloadRealtekCommand() {
    RunCommand(_realtekRunning, &NetworkAdapterViewModel::DownloadRealtekCommandCanExecuteChanged,
               &NetworkAdapterViewModel::DownloadRealtekAsync);
}

void NetworkAdapterViewModel::DownloadAXISCommand() {
    RunCommand(_axisRunning, &NetworkAdapterViewModel::DownloadAXISCommandCanExecuteChanged,
               &NetworkAdapterViewModel::DownloadAXISAsync);
}

void NetworkAdapterViewModel::DownloadAndSetupCommand() {
    RunCommand(_setupRunning, &NetworkAdapterViewModel::DownloadAndSetupCommandCanExecuteChanged,
               &NetworkAdapterViewModel::DownloadAndSetupAsync);
}

QFuture<void> NetworkAdapterViewModel::DownloadRealtekAsync() { return RunDriverFlow("realtek"); }

QFuture<void> NetworkAdapterViewModel::DownloadAXISAsync() { return RunDriverFlow("asix"); }

QFuture<void> NetworkAdapterViewModel::DownloadAndSetupAsync() {
    if (_usbNetworkAdapter == nullptr) {
        QPromise<void> nothing;
        nothing.start();
        nothing.finish();
        return nothing.future();
    }
    const bool asix = ContainsIgnoringCase(_usbNetworkAdapter->Name(), QLatin1String("asix"));
    return RunDriverFlow(asix ? "asix" : "realtek");
}

void NetworkAdapterViewModel::ShowWarning(const char* key, const char* english) {
    if (!_notificationManager) return;
    threading::Guarded(_logger, "Showing a toast", [&] {
        const QString text =
            messagebox::MessageBoxService::GetI18nValue(QString::fromLatin1(key), QString::fromUtf8(english));
        _notificationManager->Show({text, QString(), notifications::NotificationType::Warning, ToastTime});
    });
}

QFuture<void> NetworkAdapterViewModel::RunDriverFlow(const std::string& vendor) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    if (_isSetuping) {
        promise->finish();
        return future;
    }
    SetIsSetuping(true);
    const QPointer<NetworkAdapterViewModel> self(this);
    auto finish = [self, promise] {
        if (self) self->SetIsSetuping(false);
        promise->finish();
    };
    // Failures that are no download or extraction failure end up here.
    auto fail = [this, finish](std::exception_ptr error) {
        _logger->Error("The network adapter driver flow failed: {Error}", threading::ExceptionText(error));
        finish();
    };

    try {
        const auto snapshot = HardwareInfoMapper::CurrentSnapshot();
        const bool isWin11 = snapshot && snapshot->OS() != nullptr && snapshot->OS()->IsWin11();
        const std::string key = PackageKey(isWin11, vendor);
        const auto& map = FileNameMap();
        const auto found = map.find(key);
        if (found == map.end() || utils::text::IsBlank(found->second)) {
            _logger->Error("找不到:{key}", key);
            finish();
            return future;
        }
        const std::string fileName = found->second;
        const models::NetworkEnum region = _options.Region ? _options.Region() : services::Preferences::GetNetwork();
        const std::string url = PackageUrl(_options.Storage, region, fileName);
        const std::filesystem::path saveFolder = DownloadsFolder();
        const std::filesystem::path archive = saveFolder / fileName;
        const std::filesystem::path extractTo = saveFolder / std::filesystem::path(fileName).stem();

        threading::ContinueOn(
            DownloadFileAsync(QString::fromStdString(url), saveFolder, QString::fromStdString(fileName)), this,
            [this, finish, fail, archive, extractTo](bool downloaded) {
                if (!downloaded) {
                    ShowWarning("VideoDriver.DownloadFailed", "Download Failed.");
                    finish();
                    return;
                }
                threading::ContinueOn(
                    ExtractZipAsync(archive, extractTo), this,
                    [this, finish, fail, extractTo](bool extracted) {
                        if (!extracted) {
                            ShowWarning("RuntimeLibrary.ExtractFaild", "Extract faild");
                            finish();
                            return;
                        }
                        const std::filesystem::path setup = FindSetupProgram(extractTo);
                        if (setup.empty()) {
                            _logger->Info("No setup program at the top of {Folder}", extractTo.string());
                            finish();
                            return;
                        }
                        threading::ContinueOn(RunInstallerAsync(setup), this, finish, fail);
                    },
                    fail);
            },
            fail);
    } catch (...) {
        fail(std::current_exception());
    }
    return future;
}

QFuture<bool> NetworkAdapterViewModel::DownloadFileAsync(const QString& url, const std::filesystem::path& saveFolder,
                                                         const QString& fileName) {
    utils::DownloadRunOptions options;
    options.RpcPort = _options.RpcPort;
    options.DownloadDir = saveFolder;
    options.Request.Url = url.toStdString();
    options.Request.OutFileName = fileName.toStdString();
    options.AllowedHosts = _options.AllowedHosts;
    options.ProgramFolder = _options.ProgramFolder;
    options.PollInterval = _options.PollInterval;
    return RunDriverDownloadAsync(
        this, std::move(options), _logger, [this](double percent) { SetDownloadPercent(percent); },
        [this](bool hasError) { SetDownloadHasError(hasError); });
}

QFuture<bool> NetworkAdapterViewModel::ExtractZipAsync(const std::filesystem::path& archivePath,
                                                       const std::filesystem::path& destinationDir) {
    auto logger = _logger;
    return threading::RunAsync([archivePath, destinationDir, logger]() -> bool {
        return utils::TryExtractZipArchive(archivePath, destinationDir, *logger);
    });
}

QFuture<void> NetworkAdapterViewModel::RunInstallerAsync(const std::filesystem::path& exePath, const QString& args) {
    const std::filesystem::path programFolder =
        _options.ProgramFolder.empty() ? platform::ProgramFolder() : _options.ProgramFolder;
    const std::string arguments = args.toStdString();
    return threading::RunAsync(
        [exePath, arguments, programFolder] { utils::RunSetupProgram(exePath, arguments, programFolder); });
}

} // namespace velquist::viewmodels
