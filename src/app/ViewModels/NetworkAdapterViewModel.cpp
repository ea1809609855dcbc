#include "ViewModels/NetworkAdapterViewModel.h"

#include <chrono>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include <QMetaProperty>
#include <QQuickItem>

#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/MessageBoxService.h"
#include "Notifications/NotificationManager.h"
#include "Threading/Background.h"
#include "Threading/CommandGuard.h"
#include "velquist/core/Services/Preferences.h"
#include "velquist/core/Utils/SetupProgram.h"
#include "velquist/core/Utils/TextEncoding.h"
#include "velquist/platform/KnownFolders.h"

namespace velquist::viewmodels {

namespace {

using models::hardware::HardwareInfoMapper;
using models::hardware::HardwareInfoSnapshot;
using models::hardware::NetworkAdapterInfo;
using utils::UsbDriverPackages;

constexpr std::chrono::milliseconds ToastTime{5000};
constexpr std::string_view DownloadFailedLog = "下载驱动异常";

bool ContainsIgnoringCase(const QString& text, QLatin1String word) { return text.contains(word, Qt::CaseInsensitive); }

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

NetworkAdapterViewModel::NetworkAdapterViewModel(
    std::shared_ptr<logging::Logger> logger, std::shared_ptr<notifications::NotificationManager> notificationManager,
    std::shared_ptr<messagebox::IMessageBoxService> messageBoxService, NetworkAdapterOptions options)
    : _logger(std::move(logger)), _notificationManager(std::move(notificationManager)),
      _messageBoxService(std::move(messageBoxService)), _options(std::move(options)),
      _networkAdapterList(new models::ObjectListModel(this)) {
    if (!_logger) _logger = logging::GetLogger("NetworkAdapterViewModel");
    const auto idle = [this] { return !_isSetuping; };
    _downloadRealtekCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("DownloadRealtek"), [this](const QVariant&) { return DownloadRealtekAsync(); }, idle,
        this);
    _downloadAXISCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("DownloadAXIS"), [this](const QVariant&) { return DownloadAXISAsync(); }, idle, this);
    _downloadAndSetupCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("DownloadAndSetup"), [this](const QVariant&) { return DownloadAndSetupAsync(); }, idle,
        this);
    StartSearch();
}

NetworkAdapterViewModel::~NetworkAdapterViewModel() { _flowStop.request_stop(); }

void NetworkAdapterViewModel::SetIsLoading(bool value) {
    SetProperty(_isLoading, value, "IsLoading", &NetworkAdapterViewModel::IsLoadingChanged);
}

void NetworkAdapterViewModel::SetIsSetuping(bool value) {
    if (SetProperty(_isSetuping, value, "IsSetuping", &NetworkAdapterViewModel::IsSetupingChanged)) {
        for (AsyncRelayCommand* command : {_downloadRealtekCommand, _downloadAXISCommand, _downloadAndSetupCommand}) {
            command->NotifyCanExecuteChanged();
        }
    }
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
    const std::filesystem::path& program = _options.Downloads.ProgramFolder;
    return (program.empty() ? platform::ProgramFolder() : program) / "Downloads";
}

void NetworkAdapterViewModel::StartSearch() {
    threading::ContinueOn(HardwareInfoMapper::WhenLoaded(HardwareInfoSnapshot::Stage::NetworkInfo), this,
                          [this](const HardwareInfoMapper::SnapshotPtr& snapshot) { OnNetworkInfoLoaded(snapshot); });
}

void NetworkAdapterViewModel::OnNetworkInfoLoaded(const HardwareInfoMapper::SnapshotPtr& snapshot) {
    if (!snapshot) return;
    threading::Guarded(_logger, "Reading the network adapters", [&] { TakeAdapters(snapshot->NetworkAdapterInfos()); });
    SetIsLoading(false);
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

QFuture<void> NetworkAdapterViewModel::DownloadRealtekAsync() { return RunDriverFlow("realtek"); }

QFuture<void> NetworkAdapterViewModel::DownloadAXISAsync() { return RunDriverFlow("asix"); }

QFuture<void> NetworkAdapterViewModel::DownloadAndSetupAsync() {
    if (_usbNetworkAdapter == nullptr) return threading::Finished();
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

// Plan (UI) -> fetch: download, extraction, setup program (worker) ->
// OnPackageFetched (UI; a toast, or the setup run) -> EndDriverFlow (UI).
QFuture<void> NetworkAdapterViewModel::RunDriverFlow(const std::string& vendor) {
    if (_isSetuping) return threading::Finished();
    SetIsSetuping(true);
    std::optional<services::PageDownload> download;
    try {
        download = PlanDriverFlow(vendor);
    } catch (...) {
        OnDriverFlowFailed(std::current_exception());
    }
    if (!download) {
        EndDriverFlow();
        return threading::Finished();
    }

    auto fetched = threading::RunAsync(
        [download = std::move(*download), settings = _options.Downloads, stop = _flowStop.get_token(),
         progress = threading::UiProgress<double>(this, [this](double percent) { SetDownloadPercent(percent); }),
         logger = _logger] {
            return UsbDriverPackages::Fetch(
                download.Folder, download.FileName,
                [&] {
                    return services::RunPageDownload(settings, download, stop, progress, *logger, DownloadFailedLog);
                },
                *logger);
        });
    QFuture<void> applied = threading::Then(
        fetched, this, [this](const utils::FetchedDriverPackage& package) { return OnPackageFetched(package); },
        [this](std::exception_ptr error) { OnDriverFlowFailed(error); });
    return threading::Then(applied, this, [this] { EndDriverFlow(); });
}

std::optional<services::PageDownload> NetworkAdapterViewModel::PlanDriverFlow(const std::string& vendor) {
    const auto snapshot = HardwareInfoMapper::CurrentSnapshot();
    const bool isWin11 = snapshot && snapshot->OS() != nullptr && snapshot->OS()->IsWin11();
    const std::string key = UsbDriverPackages::PackageKey(isWin11, vendor);
    const auto& map = UsbDriverPackages::FileNameMap();
    const auto found = map.find(key);
    if (found == map.end() || utils::text::IsBlank(found->second)) {
        _logger->Error("找不到:{key}", key);
        return std::nullopt;
    }
    const models::NetworkEnum region = _options.Region ? _options.Region() : services::Preferences::GetNetwork();

    services::PageDownload download;
    download.RpcPort = _options.RpcPort;
    download.Folder = DownloadsFolder();
    download.Url = UsbDriverPackages::PackageUrl(_options.Storage, region, found->second);
    download.FileName = found->second;
    // The bar starts clean once the engine answers; until then it keeps the last download's face.
    download.OnEngineReady = [guard = QPointer<QObject>(this), this] {
        threading::PostToUi(guard, [this] {
            SetDownloadPercent(0);
            SetDownloadHasError(false);
        });
    };
    return download;
}

QFuture<void> NetworkAdapterViewModel::OnPackageFetched(const utils::FetchedDriverPackage& fetched) {
    if (!fetched.Downloaded) {
        SetDownloadHasError(true);
        ShowWarning("VideoDriver.DownloadFailed", "Download Failed.");
        return threading::Finished();
    }
    if (!fetched.Extracted) {
        ShowWarning("RuntimeLibrary.ExtractFaild", "Extract faild");
        return threading::Finished();
    }
    if (fetched.SetupProgram.empty()) {
        _logger->Info("No setup program at the top of {Folder}", fetched.Folder.string());
        return threading::Finished();
    }
    return RunSetup(fetched.SetupProgram);
}

QFuture<void> NetworkAdapterViewModel::RunSetup(const std::filesystem::path& setupProgram) {
    return threading::Then(
        RunInstallerAsync(setupProgram), this, [] {}, [this](std::exception_ptr error) { OnDriverFlowFailed(error); });
}

void NetworkAdapterViewModel::EndDriverFlow() { SetIsSetuping(false); }

void NetworkAdapterViewModel::OnDriverFlowFailed(std::exception_ptr error) {
    _logger->Error("The network adapter driver flow failed: {Error}", threading::ExceptionText(error));
}

QFuture<void> NetworkAdapterViewModel::RunInstallerAsync(const std::filesystem::path& exePath, const QString& args) {
    const std::filesystem::path& program = _options.Downloads.ProgramFolder;
    const std::filesystem::path programFolder = program.empty() ? platform::ProgramFolder() : program;
    const std::string arguments = args.toStdString();
    return threading::RunAsync(
        [exePath, arguments, programFolder] { utils::RunSetupProgram(exePath, arguments, programFolder); });
}

} // namespace velquist::viewmodels
