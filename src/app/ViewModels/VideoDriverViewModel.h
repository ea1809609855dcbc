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

#include "MessageBox/MessageBoxTypes.h"
#include "Models/DriverItemEntry.h"
#include "Models/Hardware/HardwareInfoMapper.h"
#include "Models/Hardware/HardwareModels.h"
#include "Models/ObjectListModel.h"
#include "Services/PageDownload.h"
#include "ViewModels/AsyncRelayCommand.h"
#include "ViewModels/ViewModelBase.h"
#include "velquist/core/Models/DriverItem.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/NvidiaDriverRecommender.h"
#include "velquist/core/Services/NvidiaDriverSetup.h"
#include "velquist/core/Utils/Aria2DownloadRunner.h"
#include "velquist/hardware/VideoController.h"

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

using ShellRunner = services::ShellRunner;

// Where the page gets its drivers from and how it runs the installer; the
// container fills it from the deployment settings, tests point it at local
// servers and a shell runner of their own.
struct VideoDriverOptions {
    int RpcPort = utils::Aria2DownloadRunner::DriverPort;
    // The engine's folder, the allowed download hosts and the engine's timing;
    // the driver goes to "Downloads" under its program folder.
    services::DownloadSettings Downloads;
    // The web API, the vendor's download site, the storage and the hosts a
    // recommended backup address may name.
    services::NvidiaDriverSources Sources;
    // The root of the vendor's web site ("https://host/"), sent as referer
    // with the official download.
    std::string VendorSiteRoot;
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
    Q_PROPERTY(velquist::models::ObjectListModel* Gpus READ Gpus CONSTANT FINAL)
    Q_PROPERTY(velquist::models::hardware::GpuInfo* SelectedGpu READ SelectedGpu WRITE SetSelectedGpu NOTIFY
                   SelectedGpuChanged FINAL)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged FINAL)
    Q_PROPERTY(bool IsFixing READ IsFixing NOTIFY IsFixingChanged FINAL)
    Q_PROPERTY(bool IsDownloading READ IsDownloading NOTIFY IsDownloadingChanged FINAL)
    Q_PROPERTY(bool IsInstalling READ IsInstalling NOTIFY IsInstallingChanged FINAL)
    Q_PROPERTY(bool IsNvidia READ IsNvidia NOTIFY IsNvidiaChanged FINAL)
    Q_PROPERTY(bool NeedStrongUpdate READ NeedStrongUpdate NOTIFY NeedStrongUpdateChanged FINAL)
    Q_PROPERTY(QString DriverWarningText READ DriverWarningText NOTIFY DriverWarningTextChanged FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* DriverList READ DriverList CONSTANT FINAL)
    Q_PROPERTY(velquist::models::DriverItemEntry* SelectedDriver READ SelectedDriver WRITE SetSelectedDriver NOTIFY
                   SelectedDriverChanged FINAL)
    Q_PROPERTY(double DownloadPercent READ DownloadPercent NOTIFY DownloadPercentChanged FINAL)
    Q_PROPERTY(bool DownloadHasError READ DownloadHasError NOTIFY DownloadHasErrorChanged FINAL)
    Q_PROPERTY(bool IsDCH READ IsDCH NOTIFY IsDCHChanged FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* FixNowCommand READ FixNowCommand CONSTANT FINAL)
public:
    using GpuInfo = models::hardware::GpuInfo;
    using DriverItemEntry = models::DriverItemEntry;
    using NvidiaDriverRecommendation = services::NvidiaDriverRecommendation;

    static constexpr const char* DriverFileName = "driver.exe";
    static constexpr const char* BrowserUserAgent =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
        "Safari/537.36";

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

    // The one-click fix: downloads the selected driver (the vendor's site, then
    // the maker's storage) and, on a DCH system, installs it silently and
    // checks that the new version is in place. It ends at once without an
    // NVIDIA adapter.
    AsyncRelayCommand* FixNowCommand() const { return _fixNowCommand; }

    // Reads the graphics adapters again and lists every NVIDIA one, the last
    // selected; without one nothing is selected, IsNvidia and the warning are
    // cleared. A failed read is logged and leaves the list as it was.
    QFuture<void> RefreshAsync();
    // True when the file is in saveFolder; false when the transfer failed
    // (logged, and DownloadHasError set before the future completes). A
    // failure of the engine itself (missing, not started, no answer in 5 s)
    // fails the future. The page's percentage follows it.
    QFuture<bool> DownloadFileAsync(const QString& url, const std::filesystem::path& saveFolder,
                                    const QString& fileName, bool useOfficial);
    // Starts the installer elevated through the shell and gives its exit code
    // (services::RunDriverInstaller); the page's end stops the wait too.
    QFuture<int> InstallFromOriginalExeAsync(const std::filesystem::path& driverExePath, bool silent,
                                             std::stop_token ct = {});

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

private:
    // The driver a fix fetches and the folder it goes to.
    struct FixTarget {
        models::DriverItem Driver;
        std::filesystem::path Folder;
    };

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

    // The start-up: the snapshot's graphics stage, then the offer found on a worker.
    QFuture<void> LoadOffer(const models::hardware::HardwareInfoMapper::SnapshotPtr& snapshot);
    void ApplyStartup(const services::NvidiaDriverStartup& result);
    void StartupFailed(std::exception_ptr error);

    // The fix's stages, each on the UI thread; a failure of any is noted and
    // shown when the fix ends.
    QFuture<void> FixNowAsync();
    QFuture<void> RunFix();
    QFuture<void> StartDownload();
    QFuture<void> AfterOfficialDownload(const FixTarget& target, bool downloaded);
    QFuture<void> ShowDownloadFailed();
    QFuture<void> AfterDownload(const FixTarget& target);
    QFuture<void> Install(const std::filesystem::path& file, const FixTarget& target);
    QFuture<void> AfterInstall(const FixTarget& target, int exitCode);
    QFuture<void> ShowInstallResult(const FixTarget& target);
    QFuture<void> EndFix();
    void NoteFixFailure(std::exception_ptr error);

    // The download as the worker runs it: the page's percentage follows it.
    services::PageDownload PlanDownload(const std::string& url, const std::filesystem::path& folder,
                                        const std::string& fileName, bool useOfficial);
    // Lists the NVIDIA adapters of the current snapshot after a re-read and
    // selects the last; a failed read clears IsLoading and throws.
    void ApplyReRead(bool read);
    // Lists the NVIDIA adapters among controllers and selects the last; the
    // page's flags follow the list (no adapter: nothing to select or update).
    void RefillGpus(const std::vector<hardware::VideoController>& controllers);

    // The text of key in the current tables; a text with "{0}" gets argument there.
    static QString Text(const char* key, const char* english, const QString& argument = {});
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
    AsyncRelayCommand* _fixNowCommand;
    // Why the running fix failed; null while it has not.
    std::exception_ptr _fixFailure;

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
};

} // namespace velquist::viewmodels
