#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QFuture>
#include <QString>

#include "velquist/core/Models/NetworkEnum.h"
#include "velquist/core/Services/Logging.h"
#include "ViewModels/ViewModelBase.h"

namespace velquist::messagebox {
class IMessageBoxService;
class MessageBoxService;
} // namespace velquist::messagebox

namespace velquist::viewmodels {

// What the update flow uses besides the update service; tests replace parts.
struct AboutUpdateOptions {
    // The download engine's RPC port.
    int RpcPort = 26801;
    // The folder that holds the engine under "EXE"; empty: the program folder.
    std::filesystem::path EngineFolder;
    // Empty: the saved server region.
    std::function<models::NetworkEnum()> Region;
    std::chrono::milliseconds PollInterval{1000};
};

// The About window's view model: one instance, shared by every About window
// that the main window opens. The update flow lives here, so it goes on when
// its window closes, and one flow runs at a time across all windows.
class AboutWindowViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(bool IsBusy READ IsBusy NOTIFY IsBusyChanged)
    Q_PROPERTY(double Progress READ Progress NOTIFY ProgressChanged)
    // A check, download or hand-off is running: every check button is disabled.
    Q_PROPERTY(bool IsUpdating READ IsUpdating NOTIFY IsUpdatingChanged)
public:
    explicit AboutWindowViewModel(std::shared_ptr<logging::Logger> logger, AboutUpdateOptions options = {});
    ~AboutWindowViewModel() override;

    const std::shared_ptr<logging::Logger>& Logger() const { return _logger; }

    bool IsBusy() const { return _isBusy; }
    double Progress() const { return _progress; }
    bool IsUpdating() const { return _isUpdating; }

    // The check button: starts the flow unless one runs.
    Q_INVOKABLE void CheckUpdate();

    // The check, download and install flow. Completes when the flow has
    // ended (after its box, if any, has closed); at once when a flow runs.
    QFuture<void> SafeCheckAsync();

    // Downloads one file into a folder (created, and restricted as the
    // Updates folder is); true when it is complete, false when the transfer
    // failed (logged). A failure of the engine itself fails the future.
    QFuture<bool> DownloadFileAsync(const QString& url, const std::filesystem::path& saveFolder,
                                    const QString& fileName);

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
    void SetIsUpdating(bool value);
    // Shows one box of the flow and calls done once it has closed (or could
    // not be shown).
    void ShowBox(const QString& message, std::function<void()> done);
    // DownloadFileAsync with a step on the worker between making the folder
    // and the download (the flow clears earlier installers there).
    QFuture<bool> StartDownload(const QString& url, const std::filesystem::path& saveFolder, const QString& fileName,
                                std::function<void()> beforeDownload);

    std::shared_ptr<logging::Logger> _logger;
    AboutUpdateOptions _options;
    bool _isBusy = false;
    double _progress = 0;
    bool _isUpdating = false;
    std::vector<std::weak_ptr<messagebox::MessageBoxService>> _boxes;
    std::shared_ptr<messagebox::IMessageBoxService> _fallbackBox;
};

} // namespace velquist::viewmodels
