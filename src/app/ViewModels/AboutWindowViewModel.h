#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFuture>
#include <QString>

#include "Services/PageDownload.h"
#include "velquist/core/Models/NetworkEnum.h"
#include "velquist/core/Services/Logging.h"
#include "ViewModels/AsyncRelayCommand.h"
#include "ViewModels/ViewModelBase.h"

namespace velquist::messagebox {
class IMessageBoxService;
class MessageBoxService;
} // namespace velquist::messagebox

namespace velquist::services {
struct AppCastItem;
struct UpdateCheckResult;
enum class InstallOutcome;
} // namespace velquist::services

namespace velquist::viewmodels {

// What the update flow uses besides the update service; tests replace parts.
struct AboutUpdateOptions {
    // The download engine's RPC port.
    int RpcPort = 26801;
    // Empty: the saved server region.
    std::function<models::NetworkEnum()> Region;
    services::DownloadSettings Downloads;
};

// The About window's view model: one instance, shared by every About window
// that the main window opens. The update flow lives here, so it goes on when
// its window closes, and one flow runs at a time across all windows.
class AboutWindowViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(bool IsBusy READ IsBusy NOTIFY IsBusyChanged FINAL)
    Q_PROPERTY(double Progress READ Progress NOTIFY ProgressChanged FINAL)
    // A check, download or hand-off is running: every check button is disabled.
    Q_PROPERTY(bool IsUpdating READ IsUpdating NOTIFY IsUpdatingChanged FINAL)
    // The check button: the check, download and install flow, one at a time.
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* CheckUpdateCommand READ CheckUpdateCommand CONSTANT FINAL)
public:
    explicit AboutWindowViewModel(std::shared_ptr<logging::Logger> logger, AboutUpdateOptions options = {});
    ~AboutWindowViewModel() override;

    const std::shared_ptr<logging::Logger>& Logger() const { return _logger; }

    bool IsBusy() const { return _isBusy; }
    double Progress() const { return _progress; }
    bool IsUpdating() const { return _checkUpdateCommand->IsRunning(); }
    AsyncRelayCommand* CheckUpdateCommand() const { return _checkUpdateCommand; }

    // The boxes of the flow sit over the newest About window that is open,
    // else over the main window (the fallback).
    void AttachMessageBox(const std::shared_ptr<messagebox::MessageBoxService>& service);
    void SetFallbackMessageBox(std::shared_ptr<messagebox::IMessageBoxService> service);

signals:
    void IsBusyChanged();
    void ProgressChanged();
    void IsUpdatingChanged();

private:
    void SetIsBusy(bool value);
    void SetProgress(double value);

    // The flow, stage by stage on the UI thread; each stage gives the future
    // of the rest of the flow, which ends after its box (if any) has closed.
    QFuture<void> SafeCheckAsync();
    QFuture<void> OnChecked(const services::UpdateCheckResult& result);
    QFuture<void> DownloadFileAsync(const services::AppCastItem& item);
    QFuture<void> OnDownloaded(const services::AppCastItem& item, const std::filesystem::path& installer,
                               bool complete);
    QFuture<void> InstallAsync(const services::AppCastItem& item, const std::filesystem::path& installer);
    QFuture<void> OnInstalled(services::InstallOutcome outcome);
    // The error box: "Update check failed.", then the reason.
    QFuture<void> ShowFailure(const std::string& reason);
    // Shows one box of the flow; the future ends when it has closed.
    QFuture<void> ShowMessage(const QString& message);
    // The newest open About window's box service, else the fallback, else
    // that of a window closed meanwhile.
    std::shared_ptr<messagebox::IMessageBoxService> BoxService() const;

    std::shared_ptr<logging::Logger> _logger;
    AboutUpdateOptions _options;
    AsyncRelayCommand* _checkUpdateCommand;
    bool _isBusy = false;
    double _progress = 0;
    std::vector<std::weak_ptr<messagebox::MessageBoxService>> _boxes;
    std::shared_ptr<messagebox::IMessageBoxService> _fallbackBox;
};

} // namespace velquist::viewmodels
