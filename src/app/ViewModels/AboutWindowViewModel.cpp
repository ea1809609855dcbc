#include "ViewModels/AboutWindowViewModel.h"

#include <QPointer>
#include <QPromise>

#include <velquist/platform/PrivateFolder.h>

#include "MessageBox/MessageBoxService.h"
#include "velquist/core/Services/Preferences.h"
#include "Services/UpdateService.h"
#include "Threading/Background.h"
#include "Threading/CommandGuard.h"
#include "velquist/core/Utils/Aria2DownloadRunner.h"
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
}

AboutWindowViewModel::~AboutWindowViewModel() = default;

void AboutWindowViewModel::SetIsBusy(bool value) {
    SetProperty(_isBusy, value, "IsBusy", &AboutWindowViewModel::IsBusyChanged);
}

void AboutWindowViewModel::SetProgress(double value) {
    SetProperty(_progress, value, "Progress", &AboutWindowViewModel::ProgressChanged);
}

void AboutWindowViewModel::SetIsUpdating(bool value) {
    SetProperty(_isUpdating, value, "IsUpdating", &AboutWindowViewModel::IsUpdatingChanged);
}

void AboutWindowViewModel::AttachMessageBox(const std::shared_ptr<messagebox::MessageBoxService>& service) {
    std::erase_if(_boxes, [](const auto& box) { return box.expired(); });
    _boxes.push_back(service);
}

void AboutWindowViewModel::SetFallbackMessageBox(std::shared_ptr<messagebox::IMessageBoxService> service) {
    _fallbackBox = std::move(service);
}

void AboutWindowViewModel::CheckUpdate() {
    threading::Guarded(_logger, "Checking for updates", [this] { SafeCheckAsync(); });
}

void AboutWindowViewModel::ShowBox(const QString& message, std::function<void()> done) {
    std::shared_ptr<messagebox::IMessageBoxService> service;
    for (auto it = _boxes.rbegin(); it != _boxes.rend() && !service; ++it) {
        if (auto box = it->lock(); box && box->Owner() != nullptr && box->Owner()->isVisible()) service = box;
    }
    if (!service) service = _fallbackBox;
    // A window closed meanwhile: its service falls back to the main window.
    if (!service) {
        for (auto it = _boxes.rbegin(); it != _boxes.rend() && !service; ++it) service = it->lock();
    }
    const QString title = Text("Update.CheckUpdate", "Check for updates");
    if (!service) {
        _logger->Error("No window to show the update box over: {Message}", message.toStdString());
        done();
        return;
    }
    QFuture<messagebox::MessageBoxResult> shown;
    try {
        shown = service->ShowAsync(title, message);
    } catch (const std::exception& error) {
        _logger->Error(error, "Showing the update box failed");
        done();
        return;
    }
    threading::ContinueOn(
        shown, this, [done](messagebox::MessageBoxResult) { done(); },
        [this, done](std::exception_ptr error) {
            _logger->Error("Showing the update box failed: {Error}", threading::ExceptionText(error));
            done();
        });
}

QFuture<void> AboutWindowViewModel::SafeCheckAsync() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    if (_isUpdating) {
        promise->finish();
        return future;
    }
    SetIsUpdating(true);
    const QPointer<AboutWindowViewModel> self(this);
    auto finish = [self, promise] {
        if (self) self->SetIsUpdating(false);
        promise->finish();
    };
    const QString checkFailed = Text("Update.CheckFailed", "Update check failed.");
    auto failBox = [this, checkFailed, finish](const std::string& reason) {
        ShowBox(checkFailed + QStringLiteral("：\n") + QString::fromStdString(reason), finish);
    };

    try {
        const models::NetworkEnum region = _options.Region ? _options.Region() : services::Preferences::GetNetwork();
        QFuture<services::UpdateCheckResult> check = services::UpdateService::CheckForUpdatesAsync(region);
        threading::ContinueOn(
            check, this,
            [this, finish, failBox](const services::UpdateCheckResult& result) {
                if (result.Status == services::UpdateCheckStatus::Failed) {
                    failBox(result.FailureReason);
                    return;
                }
                if (result.Updates.empty()) {
                    ShowBox(Text("Update.AlreadyLatestVersion", "This is already the latest version."), finish);
                    return;
                }
                const services::AppCastItem item = result.Updates.front();
                if (utils::text::IsBlank(item.DownloadLink)) {
                    _logger->Warn("Update {Version} has no download link; nothing is downloaded", item.Version);
                    finish();
                    return;
                }
                const std::string fileName =
                    (item.Version.empty() ? std::string("version_1.0.0") : item.Version) + ".exe";
                const auto saveFolder =
                    services::AppCastUpdater::UpdatesFolder(services::UpdateService::ProgramFolder());
                QFuture<bool> download =
                    StartDownload(QString::fromStdString(item.DownloadLink), saveFolder,
                                  QString::fromStdString(fileName), [saveFolder, fileName] {
                                      services::AppCastUpdater::RemoveEarlierInstallers(saveFolder, fileName);
                                  });
                threading::ContinueOn(
                    download, this,
                    [this, finish, item, saveFolder, fileName](bool downloaded) {
                        if (!downloaded) {
                            ShowBox(Text("About.DownloadError", "Download file failed."), finish);
                            return;
                        }
                        SetIsBusy(true);
                        QFuture<services::InstallOutcome> install =
                            services::UpdateService::InstallAsync(item, saveFolder / fileName);
                        auto updateError = [this, finish] {
                            SetIsBusy(false);
                            ShowBox(Text("About.UpdateError", "Update file failed."), finish);
                        };
                        threading::ContinueOn(
                            install, this,
                            [this, finish, updateError](services::InstallOutcome outcome) {
                                if (outcome != services::InstallOutcome::HandedOff) {
                                    _logger->Warn("The update was not installed: {Outcome}",
                                                  std::string(services::ToString(outcome)));
                                    updateError();
                                    return;
                                }
                                // The program is closing; the script installs and restarts it.
                                SetIsBusy(false);
                                finish();
                            },
                            [this, updateError](std::exception_ptr error) {
                                _logger->Error("Installing the update failed: {Error}",
                                               threading::ExceptionText(error));
                                updateError();
                            });
                    },
                    [this, failBox](std::exception_ptr error) {
                        const std::string text = threading::ExceptionText(error);
                        _logger->Error("The update download could not start: {Error}", text);
                        failBox(text);
                    });
            },
            [this, failBox](std::exception_ptr error) {
                const std::string text = threading::ExceptionText(error);
                _logger->Error("Update check failed: {Error}", text);
                failBox(text);
            });
    } catch (const std::exception& error) {
        _logger->Error(error, "Update check failed");
        failBox(error.what());
    }
    return future;
}

QFuture<bool> AboutWindowViewModel::DownloadFileAsync(const QString& url, const std::filesystem::path& saveFolder,
                                                      const QString& fileName) {
    return StartDownload(url, saveFolder, fileName, {});
}

QFuture<bool> AboutWindowViewModel::StartDownload(const QString& url, const std::filesystem::path& saveFolder,
                                                  const QString& fileName, std::function<void()> beforeDownload) {
    SetIsBusy(true);
    SetProgress(0);
    utils::DownloadRunOptions options;
    options.RpcPort = _options.RpcPort;
    options.DownloadDir = saveFolder;
    options.Request.Url = url.toStdString();
    options.Request.OutFileName = fileName.toStdString();
    options.AllowedHosts = services::UpdateService::AllowedDownloadHosts();
    options.ProgramFolder = _options.EngineFolder;
    options.PollInterval = _options.PollInterval;
    const QPointer<AboutWindowViewModel> self(this);
    options.OnProgress = [self](const utils::Aria2Progress& progress) {
        const double percent = progress.Percent;
        QMetaObject::invokeMethod(
            self.data(),
            [self, percent] {
                if (self) self->SetProgress(percent);
            },
            Qt::QueuedConnection);
    };
    auto logger = _logger;
    QFuture<bool> work = threading::RunAsync([options, logger, beforeDownload]() -> bool {
        platform::CreatePrivateFolder(options.DownloadDir);
        if (beforeDownload) beforeDownload();
        try {
            utils::Aria2DownloadRunner::Run(options, threading::ShutdownToken());
            return true;
        } catch (const utils::DownloadTransferError& error) {
            logger->Error(error, "下载更新包异常");
            return false;
        }
    });
    return work.then(this, [self](QFuture<bool> done) {
        if (self) self->SetIsBusy(false);
        return done.result();
    });
}

} // namespace velquist::viewmodels
