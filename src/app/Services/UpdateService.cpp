#include "Services/UpdateService.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>

#include <velquist/platform/DetachedProcess.h>
#include <velquist/platform/Errors.h>
#include <velquist/platform/KnownFolders.h>

#include "BuildInfo.h"
#include "velquist/core/Services/DeploymentSettings.h"
#include "Threading/Background.h"

namespace velquist::services {

namespace {

// UI thread only, like the operations that touch them.
UpdateServiceOptions s_options;
std::shared_ptr<AppCastUpdater> _updaterCN;
std::shared_ptr<AppCastUpdater> _updaterUS;
std::shared_ptr<AppCastUpdater> _updaterSouthEast;
std::shared_ptr<AppCastUpdater> _current;

// Made on the UI thread; the updater calls it from the installing thread.
std::function<void()> CloseApplicationOnUiThread() {
    const QPointer<QObject> application(QCoreApplication::instance());
    return [application] { threading::PostToUi(application, [] { QCoreApplication::exit(0); }); };
}

template <class T>
QFuture<T> Failed(std::exception_ptr error) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

} // namespace

UpdateServiceOptions UpdateServiceOptions::FromDeployment(const DeploymentSettings& deployment,
                                                          std::shared_ptr<const HttpClient> http) {
    UpdateServiceOptions options;
    options.AppCastUrlCN = deployment.UpdateFeedUrlChina();
    options.AppCastUrlUS = deployment.UpdateFeedUrlUSEast();
    options.AppCastUrlSouthEast = deployment.UpdateFeedUrlSouthEast();
    options.PublicKey = deployment.UpdatePublicKey();
    options.AllowedDownloadHosts = deployment.AllowedDownloadHosts();
    options.Http = std::move(http);
    options.InstalledVersion = BuildInfo::Version;
    return options;
}

void UpdateService::Configure(UpdateServiceOptions options) { s_options = std::move(options); }

void UpdateService::Reset() {
    _updaterCN.reset();
    _updaterUS.reset();
    _updaterSouthEast.reset();
    _current.reset();
}

std::filesystem::path UpdateService::ProgramFolder() {
    return s_options.ProgramFolder.empty() ? platform::ProgramFolder() : s_options.ProgramFolder;
}

void UpdateService::Initialize(std::shared_ptr<AppCastUpdater>& updater, const std::string& appCastUrl) {
    if (updater) return;
    AppCastUpdaterOptions options;
    options.FeedUrl = appCastUrl;
    options.PublicKeyBase64 = s_options.PublicKey;
    options.PlaceholderPublicKey = DeploymentSettings::PlaceholderUpdatePublicKey();
    options.InstalledVersion = s_options.InstalledVersion.empty() ? BuildInfo::Version : s_options.InstalledVersion;
    options.AllowedDownloadHosts = s_options.AllowedDownloadHosts;
    options.Http = s_options.Http ? s_options.Http : std::make_shared<HttpClient>();
    options.ProgramFolder = ProgramFolder();
    options.Executable = s_options.Executable.empty() ? platform::CurrentExecutablePath() : s_options.Executable;
    options.ProcessId = s_options.ProcessId > 0 ? s_options.ProcessId : platform::CurrentProcessId();
    options.WaitPasses = s_options.WaitPasses;
    options.CloseApplication = s_options.CloseApplication ? s_options.CloseApplication : CloseApplicationOnUiThread();
    options.StartScript = s_options.StartScript;
    updater = std::make_shared<AppCastUpdater>(std::move(options));
}

QFuture<UpdateCheckResult> UpdateService::CheckForUpdatesAsync(models::NetworkEnum network) {
    try {
        std::shared_ptr<AppCastUpdater>* slot = nullptr;
        const std::string* url = nullptr;
        switch (network) {
        case models::NetworkEnum::China:
            slot = &_updaterCN;
            url = &s_options.AppCastUrlCN;
            break;
        case models::NetworkEnum::USEast:
            slot = &_updaterUS;
            url = &s_options.AppCastUrlUS;
            break;
        case models::NetworkEnum::SouthEast:
            slot = &_updaterSouthEast;
            url = &s_options.AppCastUrlSouthEast;
            break;
        }
        if (slot == nullptr) throw platform::InvalidOperationError("Updater not initialized.");
        Initialize(*slot, *url);
        _current = *slot;
        std::shared_ptr<AppCastUpdater> updater = _current;
        return threading::RunAsync([updater] { return updater->CheckForUpdates(threading::ShutdownToken()); });
    } catch (...) {
        return Failed<UpdateCheckResult>(std::current_exception());
    }
}

QFuture<InstallOutcome> UpdateService::InstallAsync(const AppCastItem& appCastItem,
                                                    const std::filesystem::path& downloadFilePath) {
    std::shared_ptr<AppCastUpdater> updater = _current;
    if (!updater) {
        return Failed<InstallOutcome>(
            std::make_exception_ptr(platform::InvalidOperationError("No update check has been made.")));
    }
    return threading::RunAsync(
        [updater, appCastItem, downloadFilePath] { return updater->Install(appCastItem, downloadFilePath); });
}

std::shared_ptr<AppCastUpdater> UpdateService::Slot(models::NetworkEnum network) {
    switch (network) {
    case models::NetworkEnum::China:
        return _updaterCN;
    case models::NetworkEnum::USEast:
        return _updaterUS;
    case models::NetworkEnum::SouthEast:
        return _updaterSouthEast;
    }
    return nullptr;
}

std::shared_ptr<AppCastUpdater> UpdateService::Current() { return _current; }

} // namespace velquist::services
