#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QFuture>
#include <QPointer>
#include <QString>

#include "Models/DriverItemEntry.h"
#include "Models/Hardware/HardwareModels.h"
#include "Models/ObjectListModel.h"
#include "ViewModels/ViewModelBase.h"
#include "velquist/core/Models/DriverItem.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/NvidiaDriverRecommender.h"
#include "velquist/core/Utils/Aria2DownloadRunner.h"
#include "velquist/hardware/VideoController.h"
#include "velquist/platform/Process.h"

namespace velquist::services {
class HttpClient;
}
namespace velquist::messagebox {
class IMessageBoxService;
}
namespace velquist::notifications {
class NotificationManager;
}

namespace velquist::viewmodels {

// Starts a program through the shell; gives null when no process came back.
using ShellRunner = std::function<std::unique_ptr<platform::Process>(const platform::ShellExecuteInfo&)>;

// Where the page gets its drivers from and how it runs the installer; the
// container fills it from the deployment settings, tests point it at local
// servers and a shell runner of their own.
struct VideoDriverOptions {
    int RpcPort = utils::Aria2DownloadRunner::DriverPort;
    // Holds "EXE" (the engine) and "Downloads"; empty: the program folder.
    std::filesystem::path ProgramFolder;
    // The web API, the vendor's download site, the storage and the allowed
    // download hosts (the download runner checks every URL against them).
    services::NvidiaDriverSources Sources;
    // The root of the vendor's web site ("https://host/"), sent as referer
    // with the official download.
    std::string VendorSiteRoot;
    std::chrono::milliseconds PollInterval{1000};
    // How often the start-up looks for the snapshot's graphics adapters.
    std::chrono::milliseconds SnapshotPollInterval{1000};
    // Empty: platform::ShellExecute.
    ShellRunner RunShell;
};

// The graphics-driver page: the first NVIDIA adapter of the hardware snapshot,
// the driver to offer for it (the maker's web API, or the built-in
// choice), and the one-click fix that downloads the driver (the vendor's site,
// then the maker's storage) and, on a DCH system, installs it silently and
// checks that the new version is in place.
class VideoDriverViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(velquist::models::ObjectListModel* Gpus READ Gpus CONSTANT)
    Q_PROPERTY(velquist::models::hardware::GpuInfo* SelectedGpu READ SelectedGpu WRITE SetSelectedGpu NOTIFY
                   SelectedGpuChanged)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(bool IsFixing READ IsFixing NOTIFY IsFixingChanged)
    Q_PROPERTY(bool IsDownloading READ IsDownloading NOTIFY IsDownloadingChanged)
    Q_PROPERTY(bool IsInstalling READ IsInstalling NOTIFY IsInstallingChanged)
    Q_PROPERTY(bool IsNvidia READ IsNvidia NOTIFY IsNvidiaChanged)
    Q_PROPERTY(bool NeedStrongUpdate READ NeedStrongUpdate NOTIFY NeedStrongUpdateChanged)
    Q_PROPERTY(QString DriverWarningText READ DriverWarningText NOTIFY DriverWarningTextChanged)
    Q_PROPERTY(velquist::models::ObjectListModel* DriverList READ DriverList CONSTANT)
    Q_PROPERTY(velquist::models::DriverItemEntry* SelectedDriver READ SelectedDriver WRITE SetSelectedDriver NOTIFY
                   SelectedDriverChanged)
    Q_PROPERTY(double DownloadPercent READ DownloadPercent NOTIFY DownloadPercentChanged)
    Q_PROPERTY(bool DownloadHasError READ DownloadHasError NOTIFY DownloadHasErrorChanged)
    Q_PROPERTY(bool IsDCH READ IsDCH NOTIFY IsDCHChanged)
    Q_PROPERTY(bool FixNowCommandCanExecute READ FixNowCommandCanExecute NOTIFY FixNowCommandCanExecuteChanged)
public:
    using GpuInfo = models::hardware::GpuInfo;
    using DriverItemEntry = models::DriverItemEntry;
    using NvidiaDriverRecommendation = services::NvidiaDriverRecommendation;

    static constexpr const char* DriverFileName = "driver.exe";
    static constexpr const char* InstallerArguments = "-s -clean -noreboot";
    static constexpr const char* BrowserUserAgent =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
        "Safari/537.36";
    // The key whose sub-keys name the installed store applications.
    static constexpr const char* AppxApplicationsKey =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Appx\\AppxAllUserStore\\Applications";

    VideoDriverViewModel(std::shared_ptr<logging::Logger> logger, std::shared_ptr<services::HttpClient> httpClient,
                         std::shared_ptr<notifications::NotificationManager> notificationManager,
                         std::shared_ptr<messagebox::IMessageBoxService> messageBox, VideoDriverOptions options = {});
    ~VideoDriverViewModel() override;

    models::ObjectListModel* Gpus() const { return _gpus; }
    GpuInfo* SelectedGpu() const { return _selectedGpu; }
    void SetSelectedGpu(GpuInfo* value);
    bool IsLoading() const { return _isLoading; }
    bool IsFixing() const { return _isFixing; }
    bool IsDownloading() const { return _isDownloading; }
    bool IsInstalling() const { return _isInstalling; }
    bool IsNvidia() const { return _isNvidia; }
    bool NeedStrongUpdate() const { return _needStrongUpdate; }
    QString DriverWarningText() const { return _driverWarningText; }
    models::ObjectListModel* DriverList() const { return _driverList; }
    DriverItemEntry* SelectedDriver() const { return _selectedDriver; }
    // Equal drivers count as no change.
    void SetSelectedDriver(DriverItemEntry* value);
    double DownloadPercent() const { return _downloadPercent; }
    bool DownloadHasError() const { return _downloadHasError; }
    bool IsDCH() const { return _isDCH; }

    bool FixNowCommandCanExecute() const { return !_fixRunning; }
    Q_INVOKABLE void FixNowCommand();

    // The one-click fix; completes when it has ended (at once when one runs).
    QFuture<void> FixNowAsync();
    // Reads the graphics adapters again and lists every NVIDIA one, the last
    // selected; without one nothing is selected, IsNvidia and the warning are
    // cleared. Fails when the read failed.
    QFuture<void> RefreshAsync();
    // True when the file is in saveFolder; false when the transfer failed
    // (logged, DownloadHasError set). A failure of the engine itself (missing,
    // not started, no answer in 5 s) fails the future.
    QFuture<bool> DownloadFileAsync(const QString& url, const std::filesystem::path& saveFolder,
                                    const QString& fileName, bool useOfficial);
    // Starts the installer elevated through the shell and gives its exit code.
    // Fails with FileNotFoundError when there is no file, with
    // InvalidOperationError when no process came back, and with the system's
    // error when the start is refused.
    QFuture<int> InstallFromOriginalExeAsync(const std::filesystem::path& driverExePath, bool silent,
                                             std::stop_token ct = {});
    // Whether the NVIDIA control panel is installed as a store application.
    static bool IsNvidiaDCH();

    // The recommendation request of the web API (on a worker); none when it
    // gave no valid answer.
    QFuture<std::optional<NvidiaDriverRecommendation>>
    GetNvidiaDriverRecommendationAsync(int gpuNumber, bool isLaptop, const QString& currentVersion);
    std::optional<models::DriverItem> CreateFallbackDriver(int gpuNumber, bool isLaptop) const;
    // The short form of a driver version, for the view (the record's own
    // short form announces no change).
    Q_INVOKABLE QString ShortVersionOf(const QString& driverVersion) const {
        return GpuInfo::ShortFromWddm(driverVersion);
    }
    // An adapter is NVIDIA's when its name holds "nvi" in any letter case.
    static bool IsNvidiaName(const QString& name);

    // "Downloads" under the program folder, then the driver's version.
    std::filesystem::path DownloadFolder(const models::DriverItem& driver) const;
    // Completes when the start-up work has ended.
    QFuture<void> Initialization() const { return _initialization; }

signals:
    void SelectedGpuChanged();
    void IsLoadingChanged();
    void IsFixingChanged();
    void IsDownloadingChanged();
    void IsInstallingChanged();
    void IsNvidiaChanged();
    void NeedStrongUpdateChanged();
    void DriverWarningTextChanged();
    void SelectedDriverChanged();
    void DownloadPercentChanged();
    void DownloadHasErrorChanged();
    void IsDCHChanged();
    void FixNowCommandCanExecuteChanged();

private:
    struct StartupResult;
    struct FixRun;

    void SetIsLoading(bool value);
    void SetIsFixing(bool value);
    void SetIsDownloading(bool value);
    void SetIsInstalling(bool value);
    void SetIsNvidia(bool value);
    void SetNeedStrongUpdate(bool value);
    void SetDriverWarningText(const QString& value);
    void SetDownloadPercent(double value);
    void SetDownloadHasError(bool value);
    void SetIsDCH(bool value);

    void StartInitialization();
    void ApplyStartup(const StartupResult& result);

    void ContinueAfterDchNotice(const std::shared_ptr<FixRun>& run);
    void ContinueAfterOfficialDownload(const std::shared_ptr<FixRun>& run, bool downloaded);
    void ContinueAfterDownload(const std::shared_ptr<FixRun>& run);
    void ContinueAfterInstall(const std::shared_ptr<FixRun>& run, int exitCode);
    void FailFix(const std::shared_ptr<FixRun>& run, std::exception_ptr error);
    void EndFix(const std::shared_ptr<FixRun>& run);
    void RemovePartialDownload(const std::filesystem::path& folder);
    // Lists the NVIDIA adapters among controllers and selects the last; the
    // page's flags follow the list (no adapter: nothing to select or update).
    void RefillGpus(const std::vector<hardware::VideoController>& controllers);

    // Shows a box with an empty title and OK; completes when it has closed.
    // A text with "{0}" gets argument there.
    QFuture<void> ShowBoxAsync(const char* key, const char* english, const QString& argument = {});
    void ShowWarningToast(const char* key, const char* english);
    std::filesystem::path ProgramFolder() const;

    std::shared_ptr<logging::Logger> _logger;
    std::shared_ptr<services::HttpClient> _httpClient;
    std::shared_ptr<notifications::NotificationManager> _notificationManager;
    std::shared_ptr<messagebox::IMessageBoxService> _messageBox;
    VideoDriverOptions _options;
    std::shared_ptr<const services::NvidiaDriverRecommender> _recommender;
    std::stop_source _stop;
    QFuture<void> _initialization;

    models::ObjectListModel* _gpus;
    QPointer<GpuInfo> _selectedGpu;
    bool _isLoading = true;
    bool _isFixing = false;
    bool _isDownloading = false;
    bool _isInstalling = false;
    bool _isNvidia = false;
    bool _needStrongUpdate = false;
    QString _driverWarningText;
    models::ObjectListModel* _driverList;
    QPointer<DriverItemEntry> _selectedDriver;
    double _downloadPercent = 0;
    bool _downloadHasError = false;
    bool _isDCH = false;
    bool _fixRunning = false;
};

} // namespace velquist::viewmodels
