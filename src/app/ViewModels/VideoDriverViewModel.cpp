#include "ViewModels/VideoDriverViewModel.h"

#include <cmath>
#include <exception>
#include <memory>
#include <utility>

#include <QPromise>
#include <QQuickItem>

#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/MessageBoxService.h"
#include "MessageBox/ShowMessage.h"
#include "Notifications/NotificationManager.h"
#include "Threading/Background.h"
#include "Threading/CommandGuard.h"
#include "velquist/core/Models/Inventory.h"
#include "velquist/core/Services/HttpClient.h"
#include "velquist/core/Utils/TextEncoding.h"
#include "velquist/core/i18n/CompositeFormat.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/KnownFolders.h"

namespace velquist::viewmodels {

namespace {

using messagebox::MessageBoxResult;
using models::DriverItem;
using models::hardware::HardwareInfoMapper;
using models::hardware::HardwareInfoSnapshot;

constexpr std::chrono::milliseconds ToastTime{5000};
constexpr const char* DownloadFailedLog = "下载驱动异常";

} // namespace

VideoDriverViewModel::VideoDriverViewModel(std::shared_ptr<logging::Logger> logger,
                                           std::shared_ptr<services::HttpClient> httpClient,
                                           std::shared_ptr<notifications::NotificationManager> notificationManager,
                                           std::shared_ptr<messagebox::IMessageBoxService> messageBox,
                                           VideoDriverOptions options)
    : _logger(std::move(logger)), _httpClient(std::move(httpClient)),
      _notificationManager(std::move(notificationManager)), _messageBox(std::move(messageBox)),
      _options(std::move(options)), _gpus(new models::ObjectListModel(this)),
      _driverList(new models::ObjectListModel(this)) {
    if (!_logger) _logger = logging::GetLogger("VideoDriverViewModel");
    _recommender = std::make_shared<const services::NvidiaDriverRecommender>(_httpClient, _options.Sources);
    _fixNowCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("The one-click fix"), [this](const QVariant&) { return FixNowAsync(); }, {}, this);
    _initialization = threading::Then(
        HardwareInfoMapper::WhenLoaded(HardwareInfoSnapshot::Stage::GpuInfo), this,
        [this](const HardwareInfoMapper::SnapshotPtr& snapshot) { return LoadOffer(snapshot); },
        [this](std::exception_ptr error) { StartupFailed(error); });
}

VideoDriverViewModel::~VideoDriverViewModel() { _stop.request_stop(); }

void VideoDriverViewModel::SetSelectedGpu(GpuInfo* value) {
    SetProperty(_selectedGpu, value, "SelectedGpu", &VideoDriverViewModel::SelectedGpuChanged);
}

void VideoDriverViewModel::SetIsLoading(bool value) {
    SetProperty(_isLoading, value, "IsLoading", &VideoDriverViewModel::IsLoadingChanged);
}

void VideoDriverViewModel::SetIsFixing(bool value) {
    SetProperty(_isFixing, value, "IsFixing", &VideoDriverViewModel::IsFixingChanged);
}

void VideoDriverViewModel::SetIsDownloading(bool value) {
    SetProperty(_isDownloading, value, "IsDownloading", &VideoDriverViewModel::IsDownloadingChanged);
}

void VideoDriverViewModel::SetIsInstalling(bool value) {
    SetProperty(_isInstalling, value, "IsInstalling", &VideoDriverViewModel::IsInstallingChanged);
}

void VideoDriverViewModel::SetIsNvidia(bool value) {
    SetProperty(_isNvidia, value, "IsNvidia", &VideoDriverViewModel::IsNvidiaChanged);
}

void VideoDriverViewModel::SetNeedStrongUpdate(bool value) {
    SetProperty(_needStrongUpdate, value, "NeedStrongUpdate", &VideoDriverViewModel::NeedStrongUpdateChanged);
}

void VideoDriverViewModel::SetDriverWarningText(const QString& value) {
    SetProperty(_driverWarningText, value, "DriverWarningText", &VideoDriverViewModel::DriverWarningTextChanged);
}

void VideoDriverViewModel::SetSelectedDriver(DriverItemEntry* value) {
    if (_selectedDriver != nullptr && value != nullptr && _selectedDriver->Item() == value->Item()) return;
    SetProperty(_selectedDriver, value, "SelectedDriver", &VideoDriverViewModel::SelectedDriverChanged);
}

void VideoDriverViewModel::SetDownloadPercent(double value) {
    if (std::isnan(value) && std::isnan(_downloadPercent)) return;
    SetProperty(_downloadPercent, value, "DownloadPercent", &VideoDriverViewModel::DownloadPercentChanged);
}

void VideoDriverViewModel::SetDownloadHasError(bool value) {
    SetProperty(_downloadHasError, value, "DownloadHasError", &VideoDriverViewModel::DownloadHasErrorChanged);
}

void VideoDriverViewModel::SetIsDCH(bool value) {
    SetProperty(_isDCH, value, "IsDCH", &VideoDriverViewModel::IsDCHChanged);
}

std::filesystem::path VideoDriverViewModel::ProgramFolder() const {
    return _options.Downloads.ProgramFolder.empty() ? platform::ProgramFolder() : _options.Downloads.ProgramFolder;
}

std::filesystem::path VideoDriverViewModel::DownloadFolder(const DriverItem& driver) const {
    return ProgramFolder() / "Downloads" / std::filesystem::path(driver.Name);
}

std::optional<DriverItem> VideoDriverViewModel::CreateFallbackDriver(int gpuNumber, bool isLaptop) const {
    return _recommender->CreateFallbackDriver(gpuNumber, isLaptop);
}

QFuture<std::optional<VideoDriverViewModel::NvidiaDriverRecommendation>>
VideoDriverViewModel::GetNvidiaDriverRecommendationAsync(int gpuNumber, bool isLaptop, const QString& currentVersion) {
    return threading::RunAsync(
        [recommender = _recommender, logger = _logger, gpuNumber, isLaptop, version = currentVersion.toStdString()] {
            return recommender->GetNvidiaDriverRecommendation(gpuNumber, isLaptop, version, *logger,
                                                              threading::ShutdownToken());
        });
}

// ---- start-up ----

QFuture<void> VideoDriverViewModel::LoadOffer(const HardwareInfoMapper::SnapshotPtr& snapshot) {
    std::shared_ptr<const models::GpuStage> stage = snapshot ? snapshot->GpuData() : nullptr;
    if (!stage) stage = std::make_shared<const models::GpuStage>();
    return threading::Then(
        threading::RunAsync([stage, recommender = _recommender, logger = _logger] {
            return services::FindNvidiaDriverOffer(*stage, *recommender, *logger, threading::ShutdownToken());
        }),
        this, [this](const services::NvidiaDriverStartup& result) { ApplyStartup(result); },
        [this](std::exception_ptr error) { StartupFailed(error); });
}

void VideoDriverViewModel::StartupFailed(std::exception_ptr error) {
    // Whatever went wrong, the page must not stay under its loading layer.
    _logger->Error("The graphics-driver page's start-up failed: {Error}", threading::ExceptionText(error));
    SetIsLoading(false);
}

void VideoDriverViewModel::ApplyStartup(const services::NvidiaDriverStartup& result) {
    _driverList->Clear();
    if (result.Adapter) {
        if (result.Offer.Driver) _driverList->Append(new DriverItemEntry(*result.Offer.Driver));
        GpuInfo* gpu = HardwareInfoMapper::MapGpu(*result.Adapter);
        _gpus->Append(gpu);
        SetSelectedGpu(gpu);
        SetIsNvidia(true);
        SetNeedStrongUpdate(result.Offer.NeedStrongUpdate);
        SetDriverWarningText(QString());
        SetIsDCH(result.IsDCH);
        if (_needStrongUpdate) {
            // Made once: it does not follow a later change of language.
            const std::string format =
                messagebox::MessageBoxService::GetI18nValue(
                    QStringLiteral("VideoDriver.DriverWarning"),
                    QStringLiteral("NVIDIA driver version {0} was detected. It is strongly recommended to "
                                   "update/replace to the latest stable version immediately."))
                    .toStdString();
            const i18n::FormatArgument argument = result.InstalledVersion;
            SetDriverWarningText(QString::fromStdString(i18n::CompositeFormat(format, {&argument, 1})));
        }
        if (_driverList->Count() > 0) {
            SetSelectedDriver(_driverList->ItemAt<DriverItemEntry>(_driverList->Count() - 1));
        } else {
            SetNeedStrongUpdate(false);
        }
    }
    SetIsLoading(false);
}

// ---- the one-click fix ----

QFuture<void> VideoDriverViewModel::FixNowAsync() {
    _fixFailure = nullptr;
    QFuture<void> stages;
    try {
        stages = RunFix();
    } catch (...) {
        NoteFixFailure(std::current_exception());
        stages = threading::Finished();
    }
    return threading::Then(stages, this, [this] { return EndFix(); });
}

void VideoDriverViewModel::NoteFixFailure(std::exception_ptr error) {
    if (!_fixFailure) _fixFailure = error ? error : std::make_exception_ptr(std::runtime_error("一键修复失败"));
}

QFuture<void> VideoDriverViewModel::RunFix() {
    if (!_isNvidia || _selectedGpu == nullptr) return threading::Finished();
    if (_isDCH) return StartDownload();
    return threading::Then(
        messagebox::ShowMessageAsync(
            _messageBox.get(), _logger, QString(),
            Text("VideoDriver.NotDCH",
                 "The graphics driver on the current computer is the standard version. Installing the DCH "
                 "version may cause issues. Please completely uninstall the old driver before downloading "
                 "and installing the new one.")),
        this, [this](MessageBoxResult) { return StartDownload(); },
        [this](std::exception_ptr error) { NoteFixFailure(error); });
}

QFuture<void> VideoDriverViewModel::StartDownload() {
    if (_selectedDriver == nullptr || utils::text::IsBlank(_selectedDriver->Item().DownloadUrl)) {
        return threading::Finished();
    }
    SetIsFixing(true);
    SetIsDownloading(true);
    FixTarget target{_selectedDriver->Item(), DownloadFolder(_selectedDriver->Item())};
    return threading::Then(
        DownloadFileAsync(QString::fromStdString(target.Driver.DownloadUrl), target.Folder,
                          QString::fromLatin1(DriverFileName), true),
        this, [this, target](bool downloaded) { return AfterOfficialDownload(target, downloaded); },
        [this](std::exception_ptr error) { NoteFixFailure(error); });
}

QFuture<void> VideoDriverViewModel::AfterOfficialDownload(const FixTarget& target, bool downloaded) {
    if (downloaded) return AfterDownload(target);
    ShowWarningToast("VideoDriver.DownloadUrlChanged",
                     "Download failed. Switched automatically to a backup download URL.");
    _logger->Info("官方下载出错, 切换云存储下载");
    const bool hasBackup = !utils::text::IsBlank(target.Driver.BackupUrl);
    const services::PageDownload backup = PlanDownload(target.Driver.BackupUrl, target.Folder, DriverFileName, false);
    auto work = [settings = _options.Downloads, backup, hasBackup, stop = _stop.get_token(), logger = _logger,
                 progress =
                     threading::UiProgress<double>(this, [this](double percent) { SetDownloadPercent(percent); })] {
        // The official source's bytes must not be resumed from.
        services::RemovePartialDriverDownload(backup.Folder, backup.FileName, *logger);
        if (!hasBackup) return false;
        return services::RunPageDownload(settings, backup, stop, progress, *logger, DownloadFailedLog);
    };
    return threading::Then(
        threading::RunAsync(std::move(work)), this,
        [this, target](bool backupDownloaded) {
            return backupDownloaded ? AfterDownload(target) : ShowDownloadFailed();
        },
        [this](std::exception_ptr error) { NoteFixFailure(error); });
}

QFuture<void> VideoDriverViewModel::ShowDownloadFailed() {
    SetDownloadHasError(true);
    return threading::Then(messagebox::ShowMessageAsync(_messageBox.get(), _logger, QString(),
                                                        Text("VideoDriver.DownloadFailed", "Download Failed.")),
                           this, [](MessageBoxResult) {});
}

QFuture<void> VideoDriverViewModel::AfterDownload(const FixTarget& target) {
    SetIsDownloading(false);
    const std::filesystem::path file = std::filesystem::absolute(target.Folder / DriverFileName).lexically_normal();
    const QString shown = QString::fromStdString(std::filesystem::path(file).make_preferred().string());
    return threading::Then(
        messagebox::ShowMessageAsync(
            _messageBox.get(), _logger, QString(),
            Text("VideoDriver.DownloadCompleted", "The driver has been downloaded.\nSaved to:\n{0}", shown)),
        this, [this, file, target](MessageBoxResult) { return Install(file, target); },
        [this](std::exception_ptr error) { NoteFixFailure(error); });
}

QFuture<void> VideoDriverViewModel::Install(const std::filesystem::path& file, const FixTarget& target) {
    // A standard driver model gets the file only.
    if (!_isDCH) return threading::Finished();
    SetIsInstalling(true);
    return threading::Then(
        InstallFromOriginalExeAsync(file, true, _stop.get_token()), this,
        [this, target](int exitCode) { return AfterInstall(target, exitCode); },
        [this](std::exception_ptr error) { NoteFixFailure(error); });
}

QFuture<void> VideoDriverViewModel::AfterInstall(const FixTarget& target, int exitCode) {
    _logger->Info("安装驱动 exitCode：" + std::to_string(exitCode));
    SetIsLoading(true);
    return threading::Then(
        HardwareInfoMapper::RefreshVideoControllerListAsync(), this,
        [this, target](bool read) {
            ApplyReRead(read);
            return ShowInstallResult(target);
        },
        [this](std::exception_ptr error) {
            SetIsLoading(false);
            NoteFixFailure(error);
        });
}

QFuture<void> VideoDriverViewModel::ShowInstallResult(const FixTarget& target) {
    bool installed = false;
    for (int i = 0; i < _gpus->Count(); ++i) {
        const auto* gpu = _gpus->ItemAt<GpuInfo>(i);
        if (gpu != nullptr && GpuInfo::ShortFromWddm(gpu->DriverVersion()).toStdString() == target.Driver.Name) {
            installed = true;
        }
    }
    const QString message =
        installed ? Text("VideoDriver.InstallSuccess", "Installation successful, but a restart is required.")
                  : Text("VideoDriver.InstallFailed",
                         "Installation failed. Please uninstall the driver first and then reinstall it");
    return threading::Then(
        messagebox::ShowMessageAsync(_messageBox.get(), _logger, QString(), message), this,
        [this, installed](MessageBoxResult) {
            SetIsFixing(false);
            SetIsInstalling(false);
            // A failed install keeps the warning: only the new version in place clears it.
            if (installed) SetNeedStrongUpdate(false);
        },
        [this](std::exception_ptr error) { NoteFixFailure(error); });
}

QFuture<void> VideoDriverViewModel::EndFix() {
    auto reset = [this] {
        SetIsFixing(false);
        SetIsDownloading(false);
        SetIsInstalling(false);
    };
    if (!_fixFailure) {
        reset();
        return threading::Finished();
    }
    threading::LogException(*_logger, std::exchange(_fixFailure, nullptr), "一键修复失败");
    SetIsInstalling(false);
    return threading::Then(
        messagebox::ShowMessageAsync(
            _messageBox.get(), _logger, QString(),
            Text("VideoDriver.OneClickFixFailed", "One-click fix didn’t complete successfully.")),
        this, [reset](MessageBoxResult) { reset(); }, [reset](std::exception_ptr) { reset(); });
}

QString VideoDriverViewModel::Text(const char* key, const char* english, const QString& argument) {
    std::string text =
        messagebox::MessageBoxService::GetI18nValue(QString::fromLatin1(key), QString::fromUtf8(english)).toStdString();
    if (!argument.isNull()) {
        const i18n::FormatArgument value = argument.toStdString();
        text = i18n::CompositeFormat(text, {&value, 1});
    }
    return QString::fromStdString(text);
}

void VideoDriverViewModel::ShowWarningToast(const char* key, const char* english) {
    if (!_notificationManager) return;
    threading::Guarded(_logger, "Showing a toast", [&] {
        _notificationManager->Show(
            {Text(key, english), QString(), notifications::NotificationType::Warning, ToastTime});
    });
}

// ---- download, install, refresh ----

services::PageDownload VideoDriverViewModel::PlanDownload(const std::string& url, const std::filesystem::path& folder,
                                                          const std::string& fileName, bool useOfficial) {
    services::PageDownload download;
    download.RpcPort = _options.RpcPort;
    download.Folder = folder;
    download.Url = url;
    download.FileName = fileName;
    if (useOfficial) {
        // The vendor's site serves its installers to browsers.
        download.UserAgent = BrowserUserAgent;
        download.Referer = _options.VendorSiteRoot;
        download.ForceSingleConnection = true;
        download.ExtraHeaders = std::vector<std::optional<std::string>>{std::string("Accept: */*"),
                                                                        std::string("User-Agent: ") + BrowserUserAgent,
                                                                        "Referer: " + _options.VendorSiteRoot};
    }
    // A new source starts from nothing and without the last one's error face.
    const QPointer<QObject> guard(this);
    download.OnEngineReady = [guard, this] {
        threading::PostToUi(guard, [this] {
            SetDownloadPercent(0);
            SetDownloadHasError(false);
        });
    };
    return download;
}

QFuture<bool> VideoDriverViewModel::DownloadFileAsync(const QString& url, const std::filesystem::path& saveFolder,
                                                      const QString& fileName, bool useOfficial) {
    auto transfer = threading::RunAsync(
        [settings = _options.Downloads,
         download = PlanDownload(url.toStdString(), saveFolder, fileName.toStdString(), useOfficial),
         stop = _stop.get_token(), logger = _logger,
         progress = threading::UiProgress<double>(this, [this](double percent) { SetDownloadPercent(percent); })] {
            return services::RunPageDownload(settings, download, stop, progress, *logger, DownloadFailedLog);
        });
    // The answer comes after the page shows a failed transfer.
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    QFuture<bool> downloaded = answer->future();
    threading::ContinueOn(
        transfer, this,
        [this, answer](bool done) {
            if (!done) SetDownloadHasError(true);
            answer->addResult(done);
            answer->finish();
        },
        [answer](std::exception_ptr error) {
            answer->setException(error);
            answer->finish();
        });
    return downloaded;
}

QFuture<int> VideoDriverViewModel::InstallFromOriginalExeAsync(const std::filesystem::path& driverExePath, bool silent,
                                                               std::stop_token ct) {
    return threading::RunAsync([driverExePath, silent, ct, page = _stop.get_token(), runShell = _options.RunShell] {
        // The caller, the page and the program's end each stop the wait.
        std::stop_source either;
        std::stop_callback byCaller(ct, [&either] { either.request_stop(); });
        std::stop_callback byPage(page, [&either] { either.request_stop(); });
        std::stop_callback byShutdown(threading::ShutdownToken(), [&either] { either.request_stop(); });
        return services::RunDriverInstaller(driverExePath, silent, runShell, either.get_token());
    });
}

QFuture<void> VideoDriverViewModel::RefreshAsync() {
    SetIsLoading(true);
    return threading::Then(
        HardwareInfoMapper::RefreshVideoControllerListAsync(), this, [this](bool read) { ApplyReRead(read); },
        [this](std::exception_ptr error) {
            SetIsLoading(false);
            _logger->Error("Reading the graphics adapters again failed: {Error}", threading::ExceptionText(error));
        });
}

void VideoDriverViewModel::ApplyReRead(bool read) {
    if (!read) {
        SetIsLoading(false);
        throw platform::InvalidOperationError("Reading the graphics adapters again failed.");
    }
    const auto snapshot = HardwareInfoMapper::CurrentSnapshot();
    const auto stage = snapshot ? snapshot->GpuData() : nullptr;
    RefillGpus(stage ? stage->Gpus : std::vector<hardware::VideoController>{});
    SetIsLoading(false);
}

void VideoDriverViewModel::RefillGpus(const std::vector<hardware::VideoController>& controllers) {
    _gpus->Clear();
    GpuInfo* last = nullptr;
    for (const auto& controller : controllers) {
        if (!services::IsNvidiaAdapterName(controller.Name)) continue;
        last = HardwareInfoMapper::MapGpu(controller);
        _gpus->Append(last);
    }
    // Announced now, also when no adapter is left: the records just cleared go
    // with deleteLater and would otherwise empty the selection unannounced.
    SetSelectedGpu(last);
    SetIsNvidia(last != nullptr);
    // An install can leave only the basic display adapter until the restart:
    // with no adapter to update, the warning and its fix button go.
    if (last == nullptr) SetNeedStrongUpdate(false);
}

} // namespace velquist::viewmodels
