#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include <QFuture>
#include <QPointer>
#include <QString>

#include "Models/Hardware/HardwareModels.h"
#include "Models/ObjectListModel.h"
#include "ViewModels/ViewModelBase.h"
#include "velquist/core/Models/NetworkEnum.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Utils/Aria2DownloadRunner.h"
#include "velquist/core/Utils/S3Presign.h"

namespace velquist::messagebox {
class IMessageBoxService;
}
namespace velquist::notifications {
class NotificationManager;
}

namespace velquist::viewmodels {

// Where the driver flow gets its packages from; the container fills it from
// the deployment settings, tests point it at a local server.
struct NetworkAdapterOptions {
    int RpcPort = utils::Aria2DownloadRunner::DriverPort;
    // Holds "EXE" (the engine) and "Downloads"; empty: the program folder.
    std::filesystem::path ProgramFolder;
    // Empty: the saved server region, read anew for each flow.
    std::function<models::NetworkEnum()> Region;
    utils::StorageSettings Storage;
    std::vector<std::string> AllowedHosts;
    std::chrono::milliseconds PollInterval{1000};
    // How often the start-up search looks for the snapshot's network adapters.
    std::chrono::milliseconds SnapshotPollInterval{1000};
};

// The USB network adapter page: finds the USB Ethernet adapter in the hardware
// snapshot and downloads, extracts and starts the setup of its driver package.
class NetworkAdapterViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(bool IsSetuping READ IsSetuping NOTIFY IsSetupingChanged)
    Q_PROPERTY(velquist::models::ObjectListModel* NetworkAdapterList READ NetworkAdapterList CONSTANT)
    Q_PROPERTY(velquist::models::hardware::NetworkAdapterInfo* UsbNetworkAdapter READ UsbNetworkAdapter NOTIFY
                   UsbNetworkAdapterChanged)
    Q_PROPERTY(velquist::models::hardware::NetworkAdapterInfo* SelectedAdapter READ SelectedAdapter WRITE
                   SetSelectedAdapter NOTIFY SelectedAdapterChanged)
    Q_PROPERTY(double DownloadPercent READ DownloadPercent NOTIFY DownloadPercentChanged)
    Q_PROPERTY(bool DownloadHasError READ DownloadHasError NOTIFY DownloadHasErrorChanged)
    Q_PROPERTY(bool ShowNotFound READ ShowNotFound NOTIFY ShowNotFoundChanged)
    Q_PROPERTY(bool DownloadRealtekCommandCanExecute READ DownloadRealtekCommandCanExecute NOTIFY
                   DownloadRealtekCommandCanExecuteChanged)
    Q_PROPERTY(bool DownloadAXISCommandCanExecute READ DownloadAXISCommandCanExecute NOTIFY
                   DownloadAXISCommandCanExecuteChanged)
    Q_PROPERTY(bool DownloadAndSetupCommandCanExecute READ DownloadAndSetupCommandCanExecute NOTIFY
                   DownloadAndSetupCommandCanExecuteChanged)
public:
    using NetworkAdapterInfo = models::hardware::NetworkAdapterInfo;

    // Package key ("win11-asix") to the package's file name in the storage's "Driver/" folder.
    static const std::map<std::string, std::string>& FileNameMap();
    // "win11" or "win10", "-", and the vendor word.
    static std::string PackageKey(bool isWin11, const std::string& vendor);
    // The bucket the packages of a region come from.
    static std::string_view BucketFor(models::NetworkEnum region);
    // The download URL of a package in a region ("" when the region has none).
    static std::string PackageUrl(const utils::StorageSettings& storage, models::NetworkEnum region,
                                  const std::string& packageFileName);
    // The setup program of an extracted package: the first ".exe" file (any
    // case) lying directly in folder, by name; empty when there is none.
    static std::filesystem::path FindSetupProgram(const std::filesystem::path& folder);

    NetworkAdapterViewModel(std::shared_ptr<logging::Logger> logger,
                            std::shared_ptr<notifications::NotificationManager> notificationManager,
                            std::shared_ptr<messagebox::IMessageBoxService> messageBoxService,
                            NetworkAdapterOptions options = {});
    ~NetworkAdapterViewModel() override;

    bool IsLoading() const { return _isLoading; }
    bool IsSetuping() const { return _isSetuping; }
    models::ObjectListModel* NetworkAdapterList() const { return _networkAdapterList; }
    NetworkAdapterInfo* UsbNetworkAdapter() const { return _usbNetworkAdapter; }
    NetworkAdapterInfo* SelectedAdapter() const { return _selectedAdapter; }
    void SetSelectedAdapter(NetworkAdapterInfo* value);
    double DownloadPercent() const { return _downloadPercent; }
    bool DownloadHasError() const { return _downloadHasError; }
    bool ShowNotFound() const { return _showNotFound; }

    bool DownloadRealtekCommandCanExecute() const { return !_realtekRunning; }
    bool DownloadAXISCommandCanExecute() const { return !_axisRunning; }
    bool DownloadAndSetupCommandCanExecute() const { return !_setupRunning; }
    Q_INVOKABLE void DownloadRealtekCommand();
    Q_INVOKABLE void DownloadAXISCommand();
    Q_INVOKABLE void DownloadAndSetupCommand();

    // The driver flow for one vendor; each completes when its flow has ended
    // (at once when a flow already runs).
    QFuture<void> DownloadRealtekAsync();
    QFuture<void> DownloadAXISAsync();
    // The vendor of the detected USB adapter; nothing without one.
    QFuture<void> DownloadAndSetupAsync();

    // True when the package is in saveFolder under fileName; false when the
    // transfer failed (logged, DownloadHasError set). A failure of the engine
    // itself (missing, not started, no answer) fails the future.
    QFuture<bool> DownloadFileAsync(const QString& url, const std::filesystem::path& saveFolder,
                                    const QString& fileName);
    // True when the archive was extracted; false when it failed (logged).
    QFuture<bool> ExtractZipAsync(const std::filesystem::path& archivePath,
                                  const std::filesystem::path& destinationDir);
    // Starts the program through the shell and completes when it has exited;
    // at once when the path names no file.
    QFuture<void> RunInstallerAsync(const std::filesystem::path& exePath, const QString& args = {});

    // The folder the packages are downloaded into ("Downloads" under the program folder).
    std::filesystem::path DownloadsFolder() const;

signals:
    void IsLoadingChanged();
    void IsSetupingChanged();
    void UsbNetworkAdapterChanged();
    void SelectedAdapterChanged();
    void DownloadPercentChanged();
    void DownloadHasErrorChanged();
    void ShowNotFoundChanged();
    void DownloadRealtekCommandCanExecuteChanged();
    void DownloadAXISCommandCanExecuteChanged();
    void DownloadAndSetupCommandCanExecuteChanged();

private:
    void SetIsLoading(bool value);
    void SetIsSetuping(bool value);
    void SetUsbNetworkAdapter(NetworkAdapterInfo* value);
    void OnUsbNetworkAdapterChanged(NetworkAdapterInfo* value);
    void SetDownloadPercent(double value);
    void SetDownloadHasError(bool value);
    void SetShowNotFound(bool value);

    void StartSearch();
    // Fills the list from the snapshot's adapters; on the UI thread.
    void TakeAdapters(const models::ObjectListModel* adapters);
    QFuture<void> RunDriverFlow(const std::string& vendor);
    void ShowWarning(const char* key, const char* english);
    // Runs one command's flow, keeping its CanExecute false meanwhile.
    void RunCommand(bool& running, void (NetworkAdapterViewModel::*changed)(),
                    QFuture<void> (NetworkAdapterViewModel::*flow)());

    std::shared_ptr<logging::Logger> _logger;
    std::shared_ptr<notifications::NotificationManager> _notificationManager;
    std::shared_ptr<messagebox::IMessageBoxService> _messageBoxService;
    NetworkAdapterOptions _options;
    std::stop_source _searchStop;

    bool _isLoading = true;
    bool _isSetuping = false;
    models::ObjectListModel* _networkAdapterList;
    QPointer<NetworkAdapterInfo> _usbNetworkAdapter;
    QPointer<NetworkAdapterInfo> _selectedAdapter;
    double _downloadPercent = 0;
    bool _downloadHasError = false;
    bool _showNotFound = true;
    bool _realtekRunning = false;
    bool _axisRunning = false;
    bool _setupRunning = false;
};

} // namespace velquist::viewmodels
