#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <QFuture>
#include <QPointer>
#include <QString>

#include "Models/ObjectListModel.h"
#include "Models/RuntimeCheckItemModel.h"
#include "ViewModels/AsyncRelayCommand.h"
#include "ViewModels/RelayCommand.h"
#include "ViewModels/ViewModelBase.h"
#include "MessageBox/MessageBoxTypes.h"
#include "Services/PageDownload.h"
#include "velquist/core/Models/NetworkEnum.h"
#include "velquist/core/Services/RuntimeLibraryService.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Utils/Aria2DownloadRunner.h"
#include "velquist/core/Utils/S3Presign.h"

namespace velquist::messagebox {
class IMessageBoxService;
}
namespace velquist::events {
class NetworkChangedEvent;
}

namespace velquist::viewmodels {

// Where the page downloads from and what it runs; the container fills it from
// the deployment settings, tests point it at a local server.
struct RuntimeLibraryOptions {
    int RpcPort = utils::Aria2DownloadRunner::UpdatePort;
    // Its program folder holds "EXE" (installers, the engine, the DirectX repair
    // files); empty: the program's folder.
    services::DownloadSettings Downloads;
    // Empty: the saved server region, read anew for each download.
    std::function<models::NetworkEnum()> Region;
    // Empty: the saved language with "en-US" as default, read at each DirectX repair.
    std::function<std::string()> Language;
    utils::StorageSettings Storage;
    // How often a restart after a region change looks whether the old download has ended.
    std::chrono::milliseconds RestartPollInterval{200};
};

// The runtime-library page: the five runtime components with their detection
// result, the download and run of each installer, the one-click fix, the
// forced reinstallation and the DirectX repair. Each flow is planned on the UI
// thread, runs its blocking steps on the worker pool and applies their results
// back on the UI thread, stage by stage.
class RuntimeLibraryViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(velquist::models::ObjectListModel* Items READ Items CONSTANT FINAL)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged FINAL)
    Q_PROPERTY(bool IsDownloading READ IsDownloading NOTIFY IsDownloadingChanged FINAL)
    Q_PROPERTY(bool HasMissing READ HasMissing NOTIFY HasMissingChanged FINAL)
    Q_PROPERTY(bool IsDXRepairDownloading READ IsDXRepairDownloading NOTIFY IsDXRepairDownloadingChanged FINAL)
    Q_PROPERTY(bool IsDXRepairInstalling READ IsDXRepairInstalling NOTIFY IsDXRepairInstallingChanged FINAL)
    Q_PROPERTY(
        double DXRepairDownloadProgress READ DXRepairDownloadProgress NOTIFY DXRepairDownloadProgressChanged FINAL)
    Q_PROPERTY(bool IsDXRepairBtnEnable READ IsDXRepairBtnEnable NOTIFY IsDXRepairBtnEnableChanged FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* OneClickFixCommand READ OneClickFixCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* ForcedFixCommand READ ForcedFixCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* DownloadItemCommand READ DownloadItemCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* InstallItemCommand READ InstallItemCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::RelayCommand* CancelCurrentCommand READ CancelCurrentCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* ClickDXRepairCommand READ ClickDXRepairCommand CONSTANT FINAL)
public:
    using Item = models::RuntimeCheckItemModel;

    static constexpr const char* DXArchiveName = services::DXRepairFiles::ArchiveName;

    RuntimeLibraryViewModel(std::shared_ptr<logging::Logger> logger,
                            std::shared_ptr<messagebox::IMessageBoxService> msgBoxService,
                            RuntimeLibraryOptions options = {});
    ~RuntimeLibraryViewModel() override;

    std::filesystem::path ExeDir() const;
    // The detection rule of the component of that name (ordinal); false for any other name.
    static bool RecheckInstalled(const QString& name);
    // The region's download URL of an object ("" when the region has none).
    std::string GetDownloadUrl(models::NetworkEnum network, const std::string& objectKey) const;

    models::ObjectListModel* Items() const { return _items; }
    bool IsLoading() const { return _isLoading; }
    bool IsDownloading() const { return _isDownloading; }
    bool HasMissing() const { return _hasMissing; }
    bool IsDXRepairDownloading() const { return _isDXRepairDownloading; }
    bool IsDXRepairInstalling() const { return _isDXRepairInstalling; }
    double DXRepairDownloadProgress() const { return _dXRepairDownloadProgress; }
    bool IsDXRepairBtnEnable() const { return !_isDXRepairDownloading && !_isDXRepairInstalling; }
    // The row whose download was last started from its own Download button.
    Item* CurrentItem() const { return _currentItem; }
    Item* ItemAt(int index) const { return _items->ItemAt<Item>(index); }

    AsyncRelayCommand* OneClickFixCommand() const { return _oneClickFixCommand; }
    AsyncRelayCommand* ForcedFixCommand() const { return _forcedFixCommand; }
    AsyncRelayCommand* DownloadItemCommand() const { return _downloadItemCommand; }
    AsyncRelayCommand* InstallItemCommand() const { return _installItemCommand; }
    RelayCommand* CancelCurrentCommand() const { return _cancelCurrentCommand; }
    AsyncRelayCommand* ClickDXRepairCommand() const { return _clickDXRepairCommand; }

    // Runs the five detection rules and replaces the rows; on the UI thread.
    // A failing rule is logged and leaves the rows as they were.
    void Refresh();
    void UpdateMissingState();
    bool IsPackageMissing(const QString& localFileName) const;
    std::filesystem::path GetLocalExePath(const Item& item) const;

    // Each flow's future finishes after its last step on the UI thread; the
    // row flows fail with what their caller has to handle (no engine, an
    // installer that cannot start).
    QFuture<void> DownloadItemAsync(Item* item);
    QFuture<void> InstallItemAsync(Item* item);
    QFuture<void> EnsureDownloadedAsync(Item* item);
    QFuture<void> InstallAndRecheckAsync(Item* item);
    QFuture<void> OneClickFixAsync();
    QFuture<void> ForcedFixAsync();
    // Starts the program through the shell and completes when it has ended; at
    // once when the path names no file.
    QFuture<void> RunInstallerAsync(const std::filesystem::path& exePath, const QString& args = {});
    // Cancels the download of that row and shows its Download button again; a
    // row that installs is left alone. Without a row: every row download.
    void CancelCurrent(Item* item = nullptr);
    QFuture<void> OnNetworkChangedAsync(const events::NetworkChangedEvent& message);

    QFuture<void> ClickDXRepairAsync();

signals:
    void IsLoadingChanged();
    void IsDownloadingChanged();
    void HasMissingChanged();
    void IsDXRepairDownloadingChanged();
    void IsDXRepairInstallingChanged();
    void DXRepairDownloadProgressChanged();
    void IsDXRepairBtnEnableChanged();

private:
    struct RowDownload {
        QPointer<Item> Row;
        std::shared_ptr<std::stop_source> Source;
    };
    struct FixRun;
    struct DXRepairRun;

    void SetIsLoading(bool value);
    void SetIsDownloading(bool value);
    void SetHasMissing(bool value);
    void SetIsDXRepairDownloading(bool value);
    void SetIsDXRepairInstalling(bool value);
    void SetDXRepairDownloadProgress(double value);
    void NotifyDXRepairBtnEnable();
    Item* MakeItem(const QString& name, bool installed, const QString& objectKey, const QString& installArgs);
    void HookItemEvents(Item* item);
    models::NetworkEnum CurrentRegion() const;
    std::filesystem::path ProgramFolder() const;

    // One row's download and install.
    void EndRowDownload(const RowDownload& download, bool completed, bool installerPresent);
    void EndInstall(const QPointer<Item>& row, std::optional<bool> installed);

    // Both fixes: row after row, download then install, then a refresh.
    QFuture<void> RunFix(std::shared_ptr<FixRun> run);
    QFuture<void> FixNextRow(std::shared_ptr<FixRun> run);
    QFuture<void> FixInstallRow(std::shared_ptr<FixRun> run);
    void EndFix(const FixRun& run, std::exception_ptr error);

    // The restart after a region change.
    QFuture<void> RestartAfterNetworkChange(messagebox::MessageBoxResult answer);
    QFuture<void> WhenRowDownloadsEnded();
    QFuture<void> RestartCurrentDownload();

    // The DirectX repair.
    QFuture<void> StartDXRepair(std::shared_ptr<DXRepairRun> run, services::DXRepairStart start);
    QFuture<void> DownloadDXAsync(std::shared_ptr<DXRepairRun> run);
    QFuture<void> OnDXArchiveDownloaded(std::shared_ptr<DXRepairRun> run, bool downloaded);
    QFuture<void> ExtractAndRunDXAsync(std::shared_ptr<DXRepairRun> run, bool extract);
    QFuture<void> ShowDXFailure(std::shared_ptr<DXRepairRun> run, const char* key, const char* english);
    void EndDXRepair(DXRepairRun& run, std::exception_ptr error = {});

    std::shared_ptr<messagebox::IMessageBoxService> _msgBoxService;
    std::shared_ptr<logging::Logger> _logger;
    RuntimeLibraryOptions _options;
    std::vector<RowDownload> _rowDownloads;
    std::shared_ptr<std::stop_source> _dxDownload;
    models::ObjectListModel* _items;
    bool _isLoading = false;
    bool _isDownloading = false;
    bool _hasMissing = false;
    bool _isDXRepairDownloading = false;
    bool _isDXRepairInstalling = false;
    double _dXRepairDownloadProgress = 0;
    QPointer<Item> _currentItem;
    AsyncRelayCommand* _oneClickFixCommand;
    AsyncRelayCommand* _forcedFixCommand;
    AsyncRelayCommand* _downloadItemCommand;
    AsyncRelayCommand* _installItemCommand;
    RelayCommand* _cancelCurrentCommand;
    AsyncRelayCommand* _clickDXRepairCommand;
};

} // namespace velquist::viewmodels
