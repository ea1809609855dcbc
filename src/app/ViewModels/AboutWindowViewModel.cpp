#include "ViewModels/AboutWindowViewModel.h"

#include <velquist/platform/PrivateFolder.h>

#include "MessageBox/MessageBoxService.h"
#include "MessageBox/ShowMessage.h"
#include "velquist/core/Services/Preferences.h"
#include "Services/UpdateService.h"
#include "Threading/Background.h"
#include "velquist/core/Utils/TextEncoding.h"

namespace velquist::viewmodels {

namespace {

QString Text(const char* key, const char* english) {
    return messagebox::MessageBoxService::GetI18nValue(QString::fromLatin1(key), QString::fromUtf8(english));
}

} // namespace

AboutWindowViewModel::AboutWindowViewModel(std::shared_ptr<logging::Logger> logger, AboutUpdateOptions options)
    : _logger(std::move(logger)), _options(std::move(options)) {
    if (!_logger) _logger = logging::GetLogger("AboutWindowViewModel");
    _checkUpdateCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("CheckUpdate"), [this](const QVariant&) { return SafeCheckAsync(); }, {}, this);
    connect(_checkUpdateCommand, &AsyncRelayCommand::IsRunningChanged, this, [this] {
        emit propertyChanged(QStringLiteral("IsUpdating"));
        emit IsUpdatingChanged();
    });
}

AboutWindowViewModel::~AboutWindowViewModel() = default;

void AboutWindowViewModel::SetIsBusy(bool value) {
    SetProperty(_isBusy, value, "IsBusy", &AboutWindowViewModel::IsBusyChanged);
}

void AboutWindowViewModel::SetProgress(double value) {
    SetProperty(_progress, value, "Progress", &AboutWindowViewModel::ProgressChanged);
}

void AboutWindowViewModel::AttachMessageBox(const std::shared_ptr<messagebox::MessageBoxService>& service) {
    std::erase_if(_boxes, [](const auto& box) { return box.expired(); });
    _boxes.push_back(service);
}

void AboutWindowViewModel::SetFallbackMessageBox(std::shared_ptr<messagebox::IMessageBoxService> service) {
    _fallbackBox = std::move(service);
}

std::shared_ptr<messagebox::IMessageBoxService> AboutWindowViewModel::BoxService() const {
    for (auto it = _boxes.rbegin(); it != _boxes.rend(); ++it) {
        if (auto box = it->lock(); box && box->Owner() != nullptr && box->Owner()->isVisible()) return box;
    }
    if (_fallbackBox) return _fallbackBox;
    // A window closed meanwhile: its service falls back to the main window.
    for (auto it = _boxes.rbegin(); it != _boxes.rend(); ++it) {
        if (auto box = it->lock()) return box;
    }
    return nullptr;
}

QFuture<void> AboutWindowViewModel::ShowMessage(const QString& message) {
    const std::shared_ptr<messagebox::IMessageBoxService> service = BoxService();
    return threading::Then(
        messagebox::ShowMessageAsync(service.get(), _logger, Text("Update.CheckUpdate", "Check for updates"), message),
        this, [](messagebox::MessageBoxResult) {});
}

QFuture<void> AboutWindowViewModel::ShowFailure(const std::string& reason) {
    return ShowMessage(Text("Update.CheckFailed", "Update check failed.") + QStringLiteral("：\n") +
                       QString::fromStdString(reason));
}

QFuture<void> AboutWindowViewModel::SafeCheckAsync() {
    QFuture<services::UpdateCheckResult> check;
    try {
        const models::NetworkEnum region = _options.Region ? _options.Region() : services::Preferences::GetNetwork();
        check = services::UpdateService::CheckForUpdatesAsync(region);
    } catch (const std::exception& error) {
        _logger->Error(error, "Update check failed");
        return ShowFailure(error.what());
    }
    return threading::Then(
        check, this, [this](const services::UpdateCheckResult& result) { return OnChecked(result); },
        [this](std::exception_ptr error) {
            const std::string text = threading::ExceptionText(error);
            _logger->Error("Update check failed: {Error}", text);
            return ShowFailure(text);
        });
}

QFuture<void> AboutWindowViewModel::OnChecked(const services::UpdateCheckResult& result) {
    if (result.Status == services::UpdateCheckStatus::Failed) return ShowFailure(result.FailureReason);
    if (result.Updates.empty()) {
        return ShowMessage(Text("Update.AlreadyLatestVersion", "This is already the latest version."));
    }
    const services::AppCastItem& item = result.Updates.front();
    if (utils::text::IsBlank(item.DownloadLink)) {
        _logger->Warn("Update {Version} has no download link; nothing is downloaded", item.Version);
        return threading::Finished();
    }
    return DownloadFileAsync(item);
}

QFuture<void> AboutWindowViewModel::DownloadFileAsync(const services::AppCastItem& item) {
    services::PageDownload download;
    download.RpcPort = _options.RpcPort;
    download.Folder = services::AppCastUpdater::UpdatesFolder(services::UpdateService::ProgramFolder());
    download.Url = item.DownloadLink;
    download.FileName = (item.Version.empty() ? std::string("version_1.0.0") : item.Version) + ".exe";
    const std::filesystem::path installer = download.Folder / download.FileName;
    SetIsBusy(true);
    SetProgress(0);
    auto progress = threading::UiProgress<double>(this, [this](double percent) { SetProgress(percent); });
    QFuture<bool> downloaded =
        threading::RunAsync([settings = _options.Downloads, download, progress, logger = _logger] {
            platform::CreatePrivateFolder(download.Folder);
            services::AppCastUpdater::RemoveEarlierInstallers(download.Folder, download.FileName);
            return services::RunPageDownload(settings, download, {}, progress, *logger, "下载更新包异常");
        });
    return threading::Then(
        downloaded, this, [this, item, installer](bool complete) { return OnDownloaded(item, installer, complete); },
        [this](std::exception_ptr error) {
            SetIsBusy(false);
            const std::string text = threading::ExceptionText(error);
            _logger->Error("The update download could not start: {Error}", text);
            return ShowFailure(text);
        });
}

QFuture<void> AboutWindowViewModel::OnDownloaded(const services::AppCastItem& item,
                                                 const std::filesystem::path& installer, bool complete) {
    SetIsBusy(false);
    if (!complete) return ShowMessage(Text("About.DownloadError", "Download file failed."));
    return InstallAsync(item, installer);
}

QFuture<void> AboutWindowViewModel::InstallAsync(const services::AppCastItem& item,
                                                 const std::filesystem::path& installer) {
    SetIsBusy(true);
    return threading::Then(
        services::UpdateService::InstallAsync(item, installer), this,
        [this](services::InstallOutcome outcome) { return OnInstalled(outcome); },
        [this](std::exception_ptr error) {
            _logger->Error("Installing the update failed: {Error}", threading::ExceptionText(error));
            SetIsBusy(false);
            return ShowMessage(Text("About.UpdateError", "Update file failed."));
        });
}

QFuture<void> AboutWindowViewModel::OnInstalled(services::InstallOutcome outcome) {
    SetIsBusy(false);
    if (outcome != services::InstallOutcome::HandedOff) {
        _logger->Warn("The update was not installed: {Outcome}", std::string(services::ToString(outcome)));
        return ShowMessage(Text("About.UpdateError", "Update file failed."));
    }
    // The program is closing; the script installs and restarts it.
    return threading::Finished();
}

} // namespace velquist::viewmodels
