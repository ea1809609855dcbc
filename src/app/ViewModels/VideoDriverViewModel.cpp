#include "ViewModels/VideoDriverViewModel.h"

#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

#include <QPromise>
#include <QQuickItem>

#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/MessageBoxService.h"
#include "Models/Hardware/HardwareInfoMapper.h"
#include "Notifications/NotificationManager.h"
#include "Threading/Background.h"
#include "ViewModels/DriverDownload.h"
#include "Threading/CommandGuard.h"
#include "velquist/core/Models/Inventory.h"
#include "velquist/core/Services/HttpClient.h"
#include "velquist/core/Services/RequirementsRating.h"
#include "velquist/core/Utils/IntegerText.h"
#include "velquist/core/Utils/TextEncoding.h"
#include "velquist/core/i18n/CompositeFormat.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/KnownFolders.h"
#include "velquist/platform/Registry.h"

namespace velquist::viewmodels {

namespace {

using models::DriverItem;
using models::hardware::HardwareInfoMapper;

constexpr std::chrono::milliseconds ToastTime{5000};

QFuture<void> Finished() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

bool IsNvidiaAdapterName(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        .contains(QLatin1String("nvi"), Qt::CaseInsensitive);
}

// The installer's file is missing; the text names it.
class DriverExeNotFoundError : public platform::FileNotFoundError {
public:
    explicit DriverExeNotFoundError(const std::string& path)
        : FileNotFoundError(path), _message("找不到驱动 EXE: " + path) {}
    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::string _message;
};

} // namespace

struct VideoDriverViewModel::StartupResult {
    std::optional<hardware::VideoController> Adapter;
    services::DriverOffer Offer;
    std::string InstalledVersion;
    bool IsDCH = false;
};

// One run of the one-click fix.
struct VideoDriverViewModel::FixRun {
    std::shared_ptr<QPromise<void>> Done;
    DriverItem Driver;
    std::filesystem::path Folder;
};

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
    StartInitialization();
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

bool VideoDriverViewModel::IsNvidiaName(const QString& name) {
    return name.contains(QLatin1String("nvi"), Qt::CaseInsensitive);
}

std::filesystem::path VideoDriverViewModel::ProgramFolder() const {
    return _options.ProgramFolder.empty() ? platform::ProgramFolder() : _options.ProgramFolder;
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

bool VideoDriverViewModel::IsNvidiaDCH() {
    const auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine,
                                                 platform::RegistryView::Registry64, AppxApplicationsKey, false);
    if (!key) return false;
    for (const std::string& name : key->GetSubKeyNames()) {
        if (name.find("NVIDIAControlPanel") != std::string::npos) return true;
    }
    return false;
}

// ---- start-up ----

void VideoDriverViewModel::StartInitialization() {
    const std::stop_token stop = _stop.get_token();
    const std::chrono::milliseconds interval = _options.SnapshotPollInterval;
    auto recommender = _recommender;
    auto logger = _logger;
    QFuture<std::optional<StartupResult>> work =
        threading::RunAsync([stop, interval, recommender, logger]() -> std::optional<StartupResult> {
            const std::stop_token shutdown = threading::ShutdownToken();
            HardwareInfoMapper::SnapshotPtr snapshot;
            while (!stop.stop_requested() && !shutdown.stop_requested()) {
                snapshot = HardwareInfoMapper::CurrentSnapshot();
                if (snapshot && snapshot->IsGpuInfoLoaded()) break;
                snapshot.reset();
                threading::Pause(interval, stop, shutdown);
            }
            if (!snapshot) return std::nullopt;

            StartupResult result;
            const auto stage = snapshot->GpuData();
            if (!stage) return result;
            for (const auto& controller : stage->Gpus) {
                if (IsNvidiaAdapterName(controller.Name)) {
                    result.Adapter = controller;
                    break;
                }
            }
            if (!result.Adapter) return result;

            const int gpuNumber = utils::TryParseInt32(services::GetGPUNumber(result.Adapter->Name)).value_or(0);
            const bool isLaptop = stage->IsLaptop;
            result.InstalledVersion = models::ShortFromWddm(result.Adapter->DriverVersion);
            const auto recommendation = recommender->GetNvidiaDriverRecommendation(
                gpuNumber, isLaptop, result.InstalledVersion, *logger, shutdown);
            result.Offer = recommender->Decide(recommendation, gpuNumber, isLaptop, result.InstalledVersion);
            result.IsDCH = IsNvidiaDCH();
            return result;
        });

    auto done = std::make_shared<QPromise<void>>();
    done->start();
    _initialization = done->future();
    threading::ContinueOn(
        work, this,
        [this, done](const std::optional<StartupResult>& result) {
            if (result) {
                if (!threading::Guarded(_logger, "Showing the graphics adapter", [&] { ApplyStartup(*result); })) {
                    SetIsLoading(false);
                }
            }
            done->finish();
        },
        [this, done](std::exception_ptr error) {
            // Whatever went wrong, the page must not stay under its loading layer.
            _logger->Error("The graphics-driver page's start-up failed: {Error}", threading::ExceptionText(error));
            SetIsLoading(false);
            done->finish();
        });
}

void VideoDriverViewModel::ApplyStartup(const StartupResult& result) {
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

void VideoDriverViewModel::FixNowCommand() {
    if (_fixRunning) return;
    threading::Guarded(_logger, "The one-click fix", [this] { FixNowAsync(); });
}

QFuture<void> VideoDriverViewModel::FixNowAsync() {
    if (_fixRunning) return Finished();
    _fixRunning = true;
    emit FixNowCommandCanExecuteChanged();

    auto run = std::make_shared<FixRun>();
    run->Done = std::make_shared<QPromise<void>>();
    run->Done->start();
    QFuture<void> future = run->Done->future();

    if (!_isNvidia || _selectedGpu == nullptr) {
        EndFix(run);
        return future;
    }
    if (!_isDCH) {
        threading::ContinueOn(
            ShowBoxAsync("VideoDriver.NotDCH",
                         "The graphics driver on the current computer is the standard version. Installing the DCH "
                         "version may cause issues. Please completely uninstall the old driver before downloading "
                         "and installing the new one."),
            this, [this, run] { ContinueAfterDchNotice(run); },
            [this, run](std::exception_ptr error) { FailFix(run, error); });
        return future;
    }
    ContinueAfterDchNotice(run);
    return future;
}

void VideoDriverViewModel::ContinueAfterDchNotice(const std::shared_ptr<FixRun>& run) {
    if (_selectedDriver == nullptr || utils::text::IsBlank(_selectedDriver->Item().DownloadUrl)) {
        EndFix(run);
        return;
    }
    SetIsFixing(true);
    SetIsDownloading(true);
    try {
        run->Driver = _selectedDriver->Item();
        run->Folder = DownloadFolder(run->Driver);
        threading::ContinueOn(
            DownloadFileAsync(QString::fromStdString(run->Driver.DownloadUrl), run->Folder,
                              QString::fromLatin1(DriverFileName), true),
            this, [this, run](bool downloaded) { ContinueAfterOfficialDownload(run, downloaded); },
            [this, run](std::exception_ptr error) { FailFix(run, error); });
    } catch (...) {
        FailFix(run, std::current_exception());
    }
}

void VideoDriverViewModel::ContinueAfterOfficialDownload(const std::shared_ptr<FixRun>& run, bool downloaded) {
    if (downloaded) {
        ContinueAfterDownload(run);
        return;
    }
    ShowWarningToast("VideoDriver.DownloadUrlChanged",
                     "Download failed. Switched automatically to a backup download URL.");
    _logger->Info("官方下载出错, 切换云存储下载");
    RemovePartialDownload(run->Folder);
    auto downloadFailed = [this, run] {
        threading::ContinueOn(
            ShowBoxAsync("VideoDriver.DownloadFailed", "Download Failed."), this, [this, run] { EndFix(run); },
            [this, run](std::exception_ptr) { EndFix(run); });
    };
    if (utils::text::IsBlank(run->Driver.BackupUrl)) {
        downloadFailed();
        return;
    }
    threading::ContinueOn(
        DownloadFileAsync(QString::fromStdString(run->Driver.BackupUrl), run->Folder,
                          QString::fromLatin1(DriverFileName), false),
        this,
        [this, run, downloadFailed](bool backupDownloaded) {
            if (backupDownloaded) {
                ContinueAfterDownload(run);
            } else {
                downloadFailed();
            }
        },
        [this, run](std::exception_ptr error) { FailFix(run, error); });
}

void VideoDriverViewModel::RemovePartialDownload(const std::filesystem::path& folder) {
    // The control file goes too: with it the engine would resume the backup
    // download onto the official source's bytes.
    const std::string partial = std::string(DriverFileName) + ".downloading";
    for (const std::string& name : {partial, partial + ".aria2"}) {
        try {
            const std::filesystem::path path = folder / name;
            std::error_code error;
            if (std::filesystem::exists(path, error)) std::filesystem::remove(path);
        } catch (const std::exception& e) {
            _logger->Error(e, "删除驱动临时文件异常");
        }
    }
}

void VideoDriverViewModel::ContinueAfterDownload(const std::shared_ptr<FixRun>& run) {
    SetIsDownloading(false);
    std::filesystem::path file = std::filesystem::absolute(run->Folder / DriverFileName).lexically_normal();
    const QString shown = QString::fromStdString(std::filesystem::path(file).make_preferred().string());
    threading::ContinueOn(
        ShowBoxAsync("VideoDriver.DownloadCompleted", "The driver has been downloaded.\nSaved to:\n{0}", shown), this,
        [this, run, file] {
            if (!_isDCH) {
                EndFix(run);
                return;
            }
            SetIsInstalling(true);
            threading::ContinueOn(
                InstallFromOriginalExeAsync(file, true), this,
                [this, run](int exitCode) { ContinueAfterInstall(run, exitCode); },
                [this, run](std::exception_ptr error) { FailFix(run, error); });
        },
        [this, run](std::exception_ptr error) { FailFix(run, error); });
}

void VideoDriverViewModel::ContinueAfterInstall(const std::shared_ptr<FixRun>& run, int exitCode) {
    _logger->Info("安装驱动 exitCode：" + std::to_string(exitCode));
    threading::ContinueOn(
        RefreshAsync(), this,
        [this, run] {
            bool installed = false;
            for (int i = 0; i < _gpus->Count(); ++i) {
                const auto* gpu = _gpus->ItemAt<GpuInfo>(i);
                if (gpu != nullptr && GpuInfo::ShortFromWddm(gpu->DriverVersion()).toStdString() == run->Driver.Name) {
                    installed = true;
                }
            }
            auto closed = [this, run, installed] {
                SetIsFixing(false);
                SetIsInstalling(false);
                // A failed install keeps the warning: only the new version in place clears it.
                if (installed) SetNeedStrongUpdate(false);
                EndFix(run);
            };
            threading::ContinueOn(
                installed
                    ? ShowBoxAsync("VideoDriver.InstallSuccess", "Installation successful, but a restart is required.")
                    : ShowBoxAsync("VideoDriver.InstallFailed",
                                   "Installation failed. Please uninstall the driver first and then reinstall it"),
                this, closed, [closed](std::exception_ptr) { closed(); });
        },
        [this, run](std::exception_ptr error) { FailFix(run, error); });
}

void VideoDriverViewModel::FailFix(const std::shared_ptr<FixRun>& run, std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
        _logger->Error("一键修复失败");
    } catch (const std::exception& e) {
        _logger->Error(e, "一键修复失败");
    } catch (...) {
        _logger->Error("一键修复失败");
    }
    SetIsInstalling(false);
    threading::ContinueOn(
        ShowBoxAsync("VideoDriver.OneClickFixFailed", "One-click fix didn’t complete successfully."), this,
        [this, run] { EndFix(run); }, [this, run](std::exception_ptr) { EndFix(run); });
}

void VideoDriverViewModel::EndFix(const std::shared_ptr<FixRun>& run) {
    SetIsFixing(false);
    SetIsDownloading(false);
    _fixRunning = false;
    emit FixNowCommandCanExecuteChanged();
    run->Done->finish();
}

QFuture<void> VideoDriverViewModel::ShowBoxAsync(const char* key, const char* english, const QString& argument) {
    if (!_messageBox) return Finished();
    auto closed = std::make_shared<QPromise<void>>();
    closed->start();
    QFuture<void> future = closed->future();
    const bool shown = threading::Guarded(_logger, "Showing a message box", [&] {
        std::string text =
            messagebox::MessageBoxService::GetI18nValue(QString::fromLatin1(key), QString::fromUtf8(english))
                .toStdString();
        if (!argument.isNull()) {
            const i18n::FormatArgument value = argument.toStdString();
            text = i18n::CompositeFormat(text, {&value, 1});
        }
        threading::ContinueOn(
            _messageBox->ShowAsync(QString(), QString::fromStdString(text), messagebox::MessageBoxButtons::Ok,
                                   messagebox::MessageBoxIcon::None),
            this, [closed](messagebox::MessageBoxResult) { closed->finish(); },
            [this, closed](std::exception_ptr error) {
                _logger->Error("The message box failed: {Error}", threading::ExceptionText(error));
                closed->finish();
            });
    });
    if (!shown) closed->finish();
    return future;
}

void VideoDriverViewModel::ShowWarningToast(const char* key, const char* english) {
    if (!_notificationManager) return;
    threading::Guarded(_logger, "Showing a toast", [&] {
        const QString title =
            messagebox::MessageBoxService::GetI18nValue(QString::fromLatin1(key), QString::fromUtf8(english));
        _notificationManager->Show({title, QString(), notifications::NotificationType::Warning, ToastTime});
    });
}

// ---- download, install, refresh ----

QFuture<bool> VideoDriverViewModel::DownloadFileAsync(const QString& url, const std::filesystem::path& saveFolder,
                                                      const QString& fileName, bool useOfficial) {
    utils::DownloadRunOptions options;
    options.RpcPort = _options.RpcPort;
    options.DownloadDir = saveFolder;
    options.Request.Url = url.toStdString();
    options.Request.OutFileName = fileName.toStdString();
    if (useOfficial) {
        // The vendor's site serves its installers to browsers.
        options.Request.UserAgent = BrowserUserAgent;
        options.Request.Referer = _options.VendorSiteRoot;
        options.Request.ForceSingleConnection = true;
        options.Request.ExtraHeaders = std::vector<std::optional<std::string>>{
            std::string("Accept: */*"), std::string("User-Agent: ") + BrowserUserAgent,
            "Referer: " + _options.VendorSiteRoot};
    }
    options.AllowedHosts = _options.Sources.AllowedDownloadHosts;
    options.ProgramFolder = _options.ProgramFolder;
    options.PollInterval = _options.PollInterval;
    return RunDriverDownloadAsync(
        this, std::move(options), _logger, [this](double percent) { SetDownloadPercent(percent); },
        [this](bool hasError) { SetDownloadHasError(hasError); });
}

QFuture<int> VideoDriverViewModel::InstallFromOriginalExeAsync(const std::filesystem::path& driverExePath, bool silent,
                                                               std::stop_token ct) {
    ShellRunner runShell = _options.RunShell;
    if (!runShell) runShell = [](const platform::ShellExecuteInfo& info) { return platform::ShellExecute(info); };
    return threading::RunAsync([driverExePath, silent, ct, runShell]() -> int {
        std::error_code error;
        if (!std::filesystem::is_regular_file(driverExePath, error)) {
            throw DriverExeNotFoundError(driverExePath.string());
        }
        platform::ShellExecuteInfo info;
        info.File = driverExePath.string();
        info.Arguments = silent ? InstallerArguments : "";
        info.Verb = "runas";
        info.WorkingDirectory = driverExePath.parent_path();
        std::unique_ptr<platform::Process> process = runShell(info);
        if (!process) throw platform::InvalidOperationError("无法启动安装进程");
        // No limit: only the token, or the program's end, stops the wait; the installer goes on.
        const std::stop_token shutdown = threading::ShutdownToken();
        while (!process->WaitForExit(std::chrono::milliseconds(200))) {
            if (ct.stop_requested() || shutdown.stop_requested()) {
                throw platform::OperationCanceledError("The wait for the driver installer was cancelled.");
            }
        }
        return process->ExitCode().value_or(-1);
    });
}

QFuture<void> VideoDriverViewModel::RefreshAsync() {
    SetIsLoading(true);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();
    auto fail = [this, done](std::exception_ptr error) {
        SetIsLoading(false);
        done->setException(error);
        done->finish();
    };
    try {
        threading::ContinueOn(
            HardwareInfoMapper::RefreshVideoControllerListAsync(), this,
            [this, done, fail](bool read) {
                if (!read) {
                    fail(std::make_exception_ptr(
                        platform::InvalidOperationError("Reading the graphics adapters again failed.")));
                    return;
                }
                const auto snapshot = HardwareInfoMapper::CurrentSnapshot();
                const auto stage = snapshot ? snapshot->GpuData() : nullptr;
                RefillGpus(stage ? stage->Gpus : std::vector<hardware::VideoController>{});
                SetIsLoading(false);
                done->finish();
            },
            fail);
    } catch (...) {
        fail(std::current_exception());
    }
    return future;
}

void VideoDriverViewModel::RefillGpus(const std::vector<hardware::VideoController>& controllers) {
    _gpus->Clear();
    GpuInfo* last = nullptr;
    for (const auto& controller : controllers) {
        if (!IsNvidiaAdapterName(controller.Name)) continue;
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
