#pragma once
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <QFuture>
#include <QPointer>
#include <QString>

#include "Models/Hardware/HardwareInfoMapper.h"
#include "Models/Hardware/HardwareModels.h"
#include "Models/ObjectListModel.h"
#include "Services/PageDownload.h"
#include "ViewModels/AsyncRelayCommand.h"
#include "ViewModels/ViewModelBase.h"
#include "velquist/core/Models/NetworkEnum.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Utils/Aria2DownloadRunner.h"
#include "velquist/core/Utils/S3Presign.h"
#include "velquist/core/Utils/UsbDriverPackages.h"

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
    // Empty: the saved server region, read anew for each flow.
    std::function<models::NetworkEnum()> Region;
    utils::StorageSettings Storage;
    services::DownloadSettings Downloads;
};

// The USB network adapter page: finds the USB Ethernet adapter in the hardware
// snapshot and downloads, extracts and starts the setup of its driver package.
class NetworkAdapterViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged FINAL)
    Q_PROPERTY(bool IsSetuping READ IsSetuping NOTIFY IsSetupingChanged FINAL)
    Q_PROPERTY(velquist::models::ObjectListModel* NetworkAdapterList READ NetworkAdapterList CONSTANT FINAL)
    Q_PROPERTY(velquist::models::hardware::NetworkAdapterInfo* UsbNetworkAdapter READ UsbNetworkAdapter NOTIFY
                   UsbNetworkAdapterChanged FINAL)
    Q_PROPERTY(velquist::models::hardware::NetworkAdapterInfo* SelectedAdapter READ SelectedAdapter WRITE
                   SetSelectedAdapter NOTIFY SelectedAdapterChanged FINAL)
    Q_PROPERTY(double DownloadPercent READ DownloadPercent NOTIFY DownloadPercentChanged FINAL)
    Q_PROPERTY(bool DownloadHasError READ DownloadHasError NOTIFY DownloadHasErrorChanged FINAL)
    Q_PROPERTY(bool ShowNotFound READ ShowNotFound NOTIFY ShowNotFoundChanged FINAL)
    Q_PROPERTY(
        velquist::viewmodels::AsyncRelayCommand* DownloadRealtekCommand READ DownloadRealtekCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* DownloadAXISCommand READ DownloadAXISCommand CONSTANT FINAL)
    Q_PROPERTY(
        velquist::viewmodels::AsyncRelayCommand* DownloadAndSetupCommand READ DownloadAndSetupCommand CONSTANT FINAL)
public:
    using NetworkAdapterInfo = models::hardware::NetworkAdapterInfo;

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

    // Each runs its flow; none starts while a flow runs (IsSetuping).
    AsyncRelayCommand* DownloadRealtekCommand() const { return _downloadRealtekCommand; }
    AsyncRelayCommand* DownloadAXISCommand() const { return _downloadAXISCommand; }
    AsyncRelayCommand* DownloadAndSetupCommand() const { return _downloadAndSetupCommand; }

    // The driver flow for one vendor; each completes when its flow has ended
    // (at once when a flow already runs).
    QFuture<void> DownloadRealtekAsync();
    QFuture<void> DownloadAXISAsync();
    // The vendor of the detected USB adapter; nothing without one.
    QFuture<void> DownloadAndSetupAsync();

    // Starts the program through the shell on a worker and completes when it
    // has exited; at once when the path names no file.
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

private:
    void SetIsLoading(bool value);
    void SetIsSetuping(bool value);
    void SetUsbNetworkAdapter(NetworkAdapterInfo* value);
    void OnUsbNetworkAdapterChanged(NetworkAdapterInfo* value);
    void SetDownloadPercent(double value);
    void SetDownloadHasError(bool value);
    void SetShowNotFound(bool value);

    // The search: the snapshot's network stage, awaited without a worker.
    void StartSearch();
    void OnNetworkInfoLoaded(const models::hardware::HardwareInfoMapper::SnapshotPtr& snapshot);
    // Fills the list from the snapshot's adapters; on the UI thread.
    void TakeAdapters(const models::ObjectListModel* adapters);

    // The driver flow's stages, in their order; all on the UI thread.
    QFuture<void> RunDriverFlow(const std::string& vendor);
    // The package download of the flow; none when the page knows no package for it.
    std::optional<services::PageDownload> PlanDriverFlow(const std::string& vendor);
    QFuture<void> OnPackageFetched(const utils::FetchedDriverPackage& fetched);
    QFuture<void> RunSetup(const std::filesystem::path& setupProgram);
    void EndDriverFlow();
    void OnDriverFlowFailed(std::exception_ptr error);

    void ShowWarning(const char* key, const char* english);

    std::shared_ptr<logging::Logger> _logger;
    std::shared_ptr<notifications::NotificationManager> _notificationManager;
    std::shared_ptr<messagebox::IMessageBoxService> _messageBoxService;
    NetworkAdapterOptions _options;
    // Stops a running download when the page goes.
    std::stop_source _flowStop;

    bool _isLoading = true;
    bool _isSetuping = false;
    models::ObjectListModel* _networkAdapterList;
    QPointer<NetworkAdapterInfo> _usbNetworkAdapter;
    QPointer<NetworkAdapterInfo> _selectedAdapter;
    double _downloadPercent = 0;
    bool _downloadHasError = false;
    bool _showNotFound = true;
    AsyncRelayCommand* _downloadRealtekCommand;
    AsyncRelayCommand* _downloadAXISCommand;
    AsyncRelayCommand* _downloadAndSetupCommand;
};

} // namespace velquist::viewmodels
