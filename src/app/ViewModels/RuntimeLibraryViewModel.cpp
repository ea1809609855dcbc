#include "ViewModels/RuntimeLibraryViewModel.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <QPromise>
#include <QTimer>

#include "Events/Messenger.h"
#include "Events/NetworkChangedEvent.h"
#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/MessageBoxService.h"
#include "MessageBox/ShowMessage.h"
#include "Threading/Background.h"
#include "Threading/CommandGuard.h"
#include "velquist/core/Services/Preferences.h"
#include "velquist/core/Utils/SetupProgram.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/KnownFolders.h"

namespace velquist::viewmodels {

namespace fs = std::filesystem;
using messagebox::MessageBoxButtons;
using messagebox::MessageBoxIcon;
using messagebox::MessageBoxResult;

namespace {

QString LookUp(const char* key, const char* english) {
    return messagebox::MessageBoxService::GetI18nValue(QString::fromLatin1(key), QString::fromUtf8(english));
}

// The future a flow gives its caller: it finishes after flow, whose stages
// have run on the UI thread, and fails with the error a stage kept in failure
// (a command's boundary logs it, a fix ends its run with it).
QFuture<void> FinishedWith(QFuture<void> flow, QObject* context, std::shared_ptr<std::exception_ptr> failure) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();
    threading::ContinueOn(std::move(flow), context, [done, failure] {
        if (*failure) done->setException(*failure);
        done->finish();
    });
    return future;
}

// Logs an error that ended a run; a cancellation at Info level as canceledText
// (none: not at all).
void LogEnd(logging::Logger& logger, std::exception_ptr error, const char* canceledText,
            const std::string& failedText) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::OperationCanceledError&) {
        if (canceledText != nullptr) logger.Info(canceledText);
    } catch (...) {
        threading::LogException(logger, std::current_exception(), failedText);
    }
}

// How a row's download ended, as the worker saw it.
struct InstallerDownload {
    bool Completed = false;
    bool InstallerPresent = false;
    // What the caller has to handle: no engine (the client could not be made),
    // no folder for the file.
    std::exception_ptr Failure;
};

// One row's installer into its folder. A failed transfer is logged; a
// cancellation (the user, a region change, the program's end) ends it silently.
InstallerDownload DownloadInstaller(const services::DownloadSettings& settings, const services::PageDownload& download,
                                    std::stop_token stop, const threading::ProgressSink<double>& progress,
                                    logging::Logger& logger, const std::string& objectKey) {
    InstallerDownload outcome;
    const std::string failureText = "下载失败: " + objectKey;
    try {
        fs::create_directories(download.Folder);
    } catch (...) {
        outcome.Failure = std::current_exception();
        return outcome;
    }
    try {
        outcome.Completed =
            services::RunPageDownload(settings, download, std::move(stop), progress, logger, failureText);
    } catch (const platform::OperationCanceledError&) {
    } catch (const platform::FileNotFoundError&) {
        outcome.Failure = std::current_exception();
    } catch (const std::exception& e) {
        logger.Error(e, failureText);
    }
    outcome.InstallerPresent = services::InstallerPresent(download.Folder / download.FileName);
    return outcome;
}

// The DirectX repair archive into its folder: false after a failed or
// cancelled download (logged). No engine, or no folder, is thrown.
bool DownloadDXArchive(const services::DownloadSettings& settings, const services::PageDownload& download,
                       std::stop_token stop, const threading::ProgressSink<double>& progress, logging::Logger& logger) {
    const std::string failureText = "下载 DX 异常";
    fs::create_directories(download.Folder);
    try {
        return services::RunPageDownload(settings, download, std::move(stop), progress, logger, failureText);
    } catch (const platform::FileNotFoundError&) {
        throw;
    } catch (const std::exception& e) {
        logger.Error(e, failureText);
        return false;
    }
}

} // namespace

// A fix's walk over its rows: download, then install, row after row.
struct RuntimeLibraryViewModel::FixRun {
    // The forced reinstallation: every row, its installer run without a busy flag or a re-detection.
    bool Forced = false;
    std::vector<QPointer<Item>> Rows;
    std::size_t Next = 0;
};

struct RuntimeLibraryViewModel::DXRepairRun {
    services::DXRepairFiles Files;
    // What ends the click for its command's boundary.
    std::shared_ptr<std::exception_ptr> Failure = std::make_shared<std::exception_ptr>();
};

// ---- construction and state ----

RuntimeLibraryViewModel::RuntimeLibraryViewModel(std::shared_ptr<logging::Logger> logger,
                                                 std::shared_ptr<messagebox::IMessageBoxService> msgBoxService,
                                                 RuntimeLibraryOptions options)
    : _msgBoxService(std::move(msgBoxService)), _logger(std::move(logger)), _options(std::move(options)),
      _items(new models::ObjectListModel(this)) {
    if (!_logger) _logger = logging::GetLogger("RuntimeLibraryViewModel");

    auto itemOf = [](const QVariant& parameter) { return qobject_cast<Item*>(parameter.value<QObject*>()); };
    _oneClickFixCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("OneClickFix"), [this](const QVariant&) { return OneClickFixAsync(); },
        [this] { return !_isLoading && _hasMissing; }, this);
    _forcedFixCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("ForcedFix"), [this](const QVariant&) { return ForcedFixAsync(); }, {}, this);
    _downloadItemCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("DownloadItem"),
        [this, itemOf](const QVariant& p) { return DownloadItemAsync(itemOf(p)); }, [this] { return !_isLoading; },
        this);
    _installItemCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("InstallItem"),
        [this, itemOf](const QVariant& p) { return InstallItemAsync(itemOf(p)); }, [this] { return !_isLoading; },
        this);
    _cancelCurrentCommand = new RelayCommand(
        _logger, QStringLiteral("CancelCurrent"), [this, itemOf](const QVariant& p) { CancelCurrent(itemOf(p)); }, {},
        this);
    _clickDXRepairCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("ClickDXRepair"), [this](const QVariant&) { return ClickDXRepairAsync(); },
        [this] { return IsDXRepairBtnEnable(); }, this);

    Refresh();
    events::Messenger::Default().Register<events::NetworkChangedEvent, RuntimeLibraryViewModel>(
        this, std::nullopt, [](RuntimeLibraryViewModel* self, const events::NetworkChangedEvent& message) {
            self->OnNetworkChangedAsync(message);
        });
}

RuntimeLibraryViewModel::~RuntimeLibraryViewModel() {
    // Running downloads end with the page.
    for (const auto& download : _rowDownloads) download.Source->request_stop();
    if (_dxDownload) _dxDownload->request_stop();
}

fs::path RuntimeLibraryViewModel::ProgramFolder() const {
    return _options.Downloads.ProgramFolder.empty() ? platform::ProgramFolder() : _options.Downloads.ProgramFolder;
}

fs::path RuntimeLibraryViewModel::ExeDir() const { return services::RuntimeExeDir(ProgramFolder()); }

void RuntimeLibraryViewModel::SetIsLoading(bool value) {
    if (SetProperty(_isLoading, value, "IsLoading", &RuntimeLibraryViewModel::IsLoadingChanged)) {
        _oneClickFixCommand->NotifyCanExecuteChanged();
        _downloadItemCommand->NotifyCanExecuteChanged();
        _installItemCommand->NotifyCanExecuteChanged();
    }
}

void RuntimeLibraryViewModel::SetIsDownloading(bool value) {
    SetProperty(_isDownloading, value, "IsDownloading", &RuntimeLibraryViewModel::IsDownloadingChanged);
}

void RuntimeLibraryViewModel::SetHasMissing(bool value) {
    if (SetProperty(_hasMissing, value, "HasMissing", &RuntimeLibraryViewModel::HasMissingChanged)) {
        _oneClickFixCommand->NotifyCanExecuteChanged();
    }
}

void RuntimeLibraryViewModel::NotifyDXRepairBtnEnable() {
    emit propertyChanged(QStringLiteral("IsDXRepairBtnEnable"));
    emit IsDXRepairBtnEnableChanged();
}

void RuntimeLibraryViewModel::SetIsDXRepairDownloading(bool value) {
    if (SetProperty(_isDXRepairDownloading, value, "IsDXRepairDownloading",
                    &RuntimeLibraryViewModel::IsDXRepairDownloadingChanged, [this] { NotifyDXRepairBtnEnable(); })) {
        _clickDXRepairCommand->NotifyCanExecuteChanged();
    }
}

void RuntimeLibraryViewModel::SetIsDXRepairInstalling(bool value) {
    if (SetProperty(_isDXRepairInstalling, value, "IsDXRepairInstalling",
                    &RuntimeLibraryViewModel::IsDXRepairInstallingChanged, [this] { NotifyDXRepairBtnEnable(); })) {
        _clickDXRepairCommand->NotifyCanExecuteChanged();
    }
}

void RuntimeLibraryViewModel::SetDXRepairDownloadProgress(double value) {
    if (std::isnan(value) && std::isnan(_dXRepairDownloadProgress)) return;
    SetProperty(_dXRepairDownloadProgress, value, "DXRepairDownloadProgress",
                &RuntimeLibraryViewModel::DXRepairDownloadProgressChanged);
}

models::NetworkEnum RuntimeLibraryViewModel::CurrentRegion() const {
    return _options.Region ? _options.Region() : services::Preferences::GetNetwork();
}

std::string RuntimeLibraryViewModel::GetDownloadUrl(models::NetworkEnum network, const std::string& objectKey) const {
    return services::RuntimeDownloadUrl(_options.Storage, network, objectKey);
}

bool RuntimeLibraryViewModel::IsPackageMissing(const QString& localFileName) const {
    return !services::InstallerPresent(ExeDir() / localFileName.toStdString());
}

fs::path RuntimeLibraryViewModel::GetLocalExePath(const Item& item) const {
    return ExeDir() / item.LocalFileName().toStdString();
}

bool RuntimeLibraryViewModel::RecheckInstalled(const QString& name) {
    return services::RecheckRuntimeComponent(name.toStdString());
}

RuntimeLibraryViewModel::Item* RuntimeLibraryViewModel::MakeItem(const QString& name, bool installed,
                                                                 const QString& objectKey, const QString& installArgs) {
    auto* item = new Item;
    item->SetName(name);
    item->SetObjectKey(objectKey);
    item->SetLocalFileName(objectKey);
    item->SetIsInstalled(installed);
    item->SetRequiredDownload(IsPackageMissing(objectKey));
    item->SetInstallArgs(installArgs);
    return item;
}

void RuntimeLibraryViewModel::HookItemEvents(Item* item) {
    connect(item, &Item::IsInstalledChanged, this, [this] { UpdateMissingState(); });
}

void RuntimeLibraryViewModel::Refresh() {
    SetIsLoading(true);
    std::vector<Item*> rows;
    try {
        // The rules run before the list is touched: a failing rule leaves the old rows.
        for (const auto& detected : services::DetectRuntimeComponents()) {
            const services::RuntimeComponent& component = detected.Component;
            rows.push_back(MakeItem(QString::fromStdString(component.Name), detected.Installed,
                                    QString::fromStdString(component.ObjectKey),
                                    QString::fromStdString(component.InstallArgs)));
        }
        _items->Clear();
        for (Item* row : rows) {
            HookItemEvents(row);
            _items->Append(row);
        }
        rows.clear();
        UpdateMissingState();
    } catch (const std::exception& e) {
        for (Item* row : rows) delete row;
        _logger->Error(e, "RuntimeLibraryViewModel refresh failed");
    } catch (...) {
        for (Item* row : rows) delete row;
        _logger->Error("RuntimeLibraryViewModel refresh failed");
    }
    SetIsLoading(false);
}

void RuntimeLibraryViewModel::UpdateMissingState() {
    bool missing = false;
    for (int i = 0; i < _items->Count(); ++i) {
        const Item* row = ItemAt(i);
        if (row != nullptr && !row->IsInstalled()) missing = true;
    }
    SetHasMissing(missing);
    _oneClickFixCommand->NotifyCanExecuteChanged();
}

// ---- one row ----

QFuture<void> RuntimeLibraryViewModel::DownloadItemAsync(Item* item) {
    if (item == nullptr) return threading::Finished();
    _currentItem = item;
    return EnsureDownloadedAsync(item);
}

QFuture<void> RuntimeLibraryViewModel::EnsureDownloadedAsync(Item* item) {
    const QPointer<Item> row(item);
    if (!row) return threading::Finished();
    if (services::InstallerPresent(GetLocalExePath(*row))) {
        row->SetRequiredDownload(false);
        row->SetProgress(100);
        return threading::Finished();
    }
    const std::string objectKey = row->ObjectKey().toStdString();
    services::PageDownload download;
    download.RpcPort = _options.RpcPort;
    download.Folder = ExeDir();
    download.Url = GetDownloadUrl(CurrentRegion(), objectKey);
    download.FileName = row->LocalFileName().toStdString();

    const RowDownload started{row, std::make_shared<std::stop_source>()};
    _rowDownloads.push_back(started);
    SetIsDownloading(true);
    row->SetIsBusy(true);
    row->SetIsDownloading(true);
    row->SetProgress(0);

    const auto source = started.Source;
    auto progress = threading::UiProgress<double>(this, [row, source](double percent) {
        // A report that was under way when the row was cancelled changes nothing.
        if (!row || source->stop_requested()) return;
        row->SetIsDownloading(true);
        row->SetProgress(percent);
    });
    auto work = threading::RunAsync(
        [settings = _options.Downloads, download, stop = source->get_token(), progress, logger = _logger, objectKey] {
            return DownloadInstaller(settings, download, stop, progress, *logger, objectKey);
        });
    auto failure = std::make_shared<std::exception_ptr>();
    QFuture<void> applied = threading::Then(
        work, this,
        [this, started, failure](const InstallerDownload& outcome) {
            *failure = outcome.Failure;
            EndRowDownload(started, outcome.Completed, outcome.InstallerPresent);
        },
        [this, started, failure](std::exception_ptr error) {
            *failure = error;
            EndRowDownload(started, false, false);
        });
    return FinishedWith(applied, this, failure);
}

void RuntimeLibraryViewModel::EndRowDownload(const RowDownload& download, bool completed, bool installerPresent) {
    auto& downloads = _rowDownloads;
    downloads.erase(std::remove_if(downloads.begin(), downloads.end(),
                                   [&](const RowDownload& d) { return d.Source == download.Source; }),
                    downloads.end());
    SetIsDownloading(!downloads.empty());
    const QPointer<Item>& row = download.Row;
    if (!row) return;
    // A newer download of the same row owns its state now.
    const bool newer =
        std::any_of(downloads.begin(), downloads.end(), [&](const RowDownload& d) { return d.Row == row; });
    if (newer) return;
    if (completed) {
        row->SetProgress(100);
        row->SetRequiredDownload(false);
    }
    row->SetIsBusy(false);
    row->SetIsDownloading(false);
    row->SetRequiredDownload(!installerPresent);
}

QFuture<void> RuntimeLibraryViewModel::InstallItemAsync(Item* item) {
    if (item == nullptr) return threading::Finished();
    return InstallAndRecheckAsync(item);
}

QFuture<void> RuntimeLibraryViewModel::InstallAndRecheckAsync(Item* item) {
    const QPointer<Item> row(item);
    if (!row) return threading::Finished();
    const fs::path installer = GetLocalExePath(*row);
    if (!services::InstallerPresent(installer)) {
        row->SetRequiredDownload(true);
        return threading::Finished();
    }
    row->SetIsBusy(true);
    const std::string name = row->Name().toStdString();
    // Only this row is detected again.
    auto work =
        threading::RunAsync([installer, arguments = row->InstallArgs().toStdString(), name, folder = ProgramFolder()] {
            return services::InstallAndRecheck(installer, arguments, name, folder);
        });
    auto failure = std::make_shared<std::exception_ptr>();
    QFuture<void> applied = threading::Then(
        work, this, [this, row](bool installed) { EndInstall(row, installed); },
        [this, row, name, failure](std::exception_ptr error) {
            threading::LogException(*_logger, error, "安装失败: " + name);
            *failure = error;
            EndInstall(row, std::nullopt);
        });
    return FinishedWith(applied, this, failure);
}

void RuntimeLibraryViewModel::EndInstall(const QPointer<Item>& row, std::optional<bool> installed) {
    if (!row) return;
    if (installed) row->SetIsInstalled(*installed);
    row->SetIsBusy(false);
}

QFuture<void> RuntimeLibraryViewModel::RunInstallerAsync(const fs::path& exePath, const QString& args) {
    return threading::RunAsync([exePath, arguments = args.toStdString(), folder = ProgramFolder()] {
        utils::RunSetupProgram(exePath, arguments, folder);
    });
}

void RuntimeLibraryViewModel::CancelCurrent(Item* item) {
    threading::Guarded(_logger, "CancelCurrent", [&] {
        std::vector<QPointer<Item>> cancelled;
        for (const auto& download : _rowDownloads) {
            if (item != nullptr && download.Row != item) continue;
            download.Source->request_stop();
            cancelled.push_back(download.Row);
        }
        for (const auto& row : cancelled) {
            // Only a row that downloads goes back to its Download button; an installer keeps running.
            if (!row || !row->IsDownloading()) continue;
            row->SetIsDownloading(false);
            row->SetIsBusy(false);
            row->SetRequiredDownload(true);
        }
    });
}

// ---- both fixes ----

QFuture<void> RuntimeLibraryViewModel::OneClickFixAsync() {
    SetIsLoading(true);
    auto run = std::make_shared<FixRun>();
    for (int i = 0; i < _items->Count(); ++i) {
        Item* row = ItemAt(i);
        if (row != nullptr && !row->IsInstalled()) run->Rows.emplace_back(row);
    }
    if (run->Rows.empty()) {
        // Nothing missing: no refresh either.
        EndFix(*run, {});
        return threading::Finished();
    }
    return RunFix(run);
}

QFuture<void> RuntimeLibraryViewModel::ForcedFixAsync() {
    if (_isLoading) return threading::Finished();
    SetIsLoading(true);
    auto run = std::make_shared<FixRun>();
    run->Forced = true;
    for (int i = 0; i < _items->Count(); ++i) run->Rows.emplace_back(ItemAt(i));
    return RunFix(run);
}

QFuture<void> RuntimeLibraryViewModel::RunFix(std::shared_ptr<FixRun> run) {
    try {
        return FixNextRow(run);
    } catch (...) {
        EndFix(*run, std::current_exception());
        return threading::Finished();
    }
}

QFuture<void> RuntimeLibraryViewModel::FixNextRow(std::shared_ptr<FixRun> run) {
    if (run->Next == run->Rows.size()) {
        Refresh();
        EndFix(*run, {});
        return threading::Finished();
    }
    return threading::Then(
        EnsureDownloadedAsync(run->Rows[run->Next]), this, [this, run] { return FixInstallRow(run); },
        [this, run](std::exception_ptr error) { EndFix(*run, error); });
}

QFuture<void> RuntimeLibraryViewModel::FixInstallRow(std::shared_ptr<FixRun> run) {
    const QPointer<Item> row = run->Rows[run->Next++];
    QFuture<void> install;
    if (!run->Forced) {
        install = InstallAndRecheckAsync(row);
    } else if (row) {
        // No busy flag and no re-detection; a missing installer is passed over.
        install = RunInstallerAsync(GetLocalExePath(*row), row->InstallArgs());
    } else {
        install = threading::Finished();
    }
    return threading::Then(
        install, this, [this, run] { return FixNextRow(run); },
        [this, run](std::exception_ptr error) { EndFix(*run, error); });
}

void RuntimeLibraryViewModel::EndFix(const FixRun& run, std::exception_ptr error) {
    if (error) {
        if (run.Forced) {
            LogEnd(*_logger, error, "ForcedFix canceled", "强制重新安装");
        } else {
            LogEnd(*_logger, error, "OneClickFix canceled", "OneClickFix failed");
        }
    }
    SetIsLoading(false);
    SetIsDownloading(!_rowDownloads.empty());
}

// ---- region change ----

namespace {
constexpr const char* RestartFailedText = "Restarting the download after a region change failed";
}

QFuture<void> RuntimeLibraryViewModel::OnNetworkChangedAsync(const events::NetworkChangedEvent&) {
    // Only a row download is offered a restart; the DirectX archive keeps its region.
    if (!_isDownloading || !_msgBoxService) return threading::Finished();
    QFuture<MessageBoxResult> answer = messagebox::ShowMessageAsync(
        _msgBoxService.get(), _logger, LookUp("RuntimeLibrary.NetworkChangedTitle", "Network"),
        LookUp("RuntimeLibrary.NetworkChangedContent", "Network changes detected. Would you like to re-download?"),
        MessageBoxButtons::YesNo, MessageBoxIcon::Question);
    return threading::Then(
        answer, this, [this](MessageBoxResult result) { return RestartAfterNetworkChange(result); },
        [this](std::exception_ptr error) { LogEnd(*_logger, error, nullptr, RestartFailedText); });
}

QFuture<void> RuntimeLibraryViewModel::RestartAfterNetworkChange(MessageBoxResult answer) {
    if (answer != MessageBoxResult::Yes) return threading::Finished();
    CancelCurrent();
    return threading::Then(
        WhenRowDownloadsEnded(), this, [this] { return RestartCurrentDownload(); },
        [this](std::exception_ptr error) { LogEnd(*_logger, error, nullptr, RestartFailedText); });
}

QFuture<void> RuntimeLibraryViewModel::WhenRowDownloadsEnded() {
    // Each cancelled download gives its engine and its port back before it ends.
    if (!_isDownloading) return threading::Finished();
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    QFuture<void> future = ended->future();
    auto* poll = new QTimer(this);
    poll->setInterval(_options.RestartPollInterval);
    connect(poll, &QTimer::timeout, this, [this, poll, ended] {
        if (_isDownloading) return;
        poll->stop();
        poll->deleteLater();
        ended->finish();
    });
    poll->start();
    return future;
}

QFuture<void> RuntimeLibraryViewModel::RestartCurrentDownload() {
    if (!_currentItem) return threading::Finished();
    return threading::Then(
        EnsureDownloadedAsync(_currentItem), this, [] {},
        [this](std::exception_ptr error) { LogEnd(*_logger, error, nullptr, RestartFailedText); });
}

// ---- DirectX repair ----

QFuture<void> RuntimeLibraryViewModel::ClickDXRepairAsync() {
    auto run = std::make_shared<DXRepairRun>();
    run->Files = services::DXRepairFiles::In(ExeDir());
    auto start = threading::RunAsync([files = run->Files] { return services::ChooseDXRepairStart(files); });
    QFuture<void> flow = threading::Then(
        start, this, [this, run](services::DXRepairStart first) { return StartDXRepair(run, first); },
        [this, run](std::exception_ptr error) { EndDXRepair(*run, error); });
    return FinishedWith(flow, this, run->Failure);
}

QFuture<void> RuntimeLibraryViewModel::StartDXRepair(std::shared_ptr<DXRepairRun> run, services::DXRepairStart start) {
    if (start == services::DXRepairStart::DownloadArchive) return DownloadDXAsync(run);
    return ExtractAndRunDXAsync(run, start == services::DXRepairStart::ExtractArchive);
}

QFuture<void> RuntimeLibraryViewModel::DownloadDXAsync(std::shared_ptr<DXRepairRun> run) {
    SetIsDXRepairDownloading(true);
    services::PageDownload download;
    download.RpcPort = _options.RpcPort;
    download.Folder = ExeDir();
    download.Url = GetDownloadUrl(CurrentRegion(), services::DXRepairFiles::ArchiveName);
    download.FileName = services::DXRepairFiles::ArchiveName;
    // The archive has a cancellation of its own: no row's Cancel reaches it.
    _dxDownload = std::make_shared<std::stop_source>();
    auto progress =
        threading::UiProgress<double>(this, [this](double percent) { SetDXRepairDownloadProgress(percent); });
    auto work = threading::RunAsync(
        [settings = _options.Downloads, download, stop = _dxDownload->get_token(), progress, logger = _logger] {
            return DownloadDXArchive(settings, download, stop, progress, *logger);
        });
    return threading::Then(
        work, this, [this, run](bool downloaded) { return OnDXArchiveDownloaded(run, downloaded); },
        [this, run](std::exception_ptr error) { EndDXRepair(*run, error); });
}

QFuture<void> RuntimeLibraryViewModel::OnDXArchiveDownloaded(std::shared_ptr<DXRepairRun> run, bool downloaded) {
    if (downloaded) SetDXRepairDownloadProgress(100);
    SetIsDXRepairDownloading(false);
    if (!downloaded) return ShowDXFailure(run, "RuntimeLibrary.DownloadFaild", "Download faild");
    return ExtractAndRunDXAsync(run, true);
}

QFuture<void> RuntimeLibraryViewModel::ExtractAndRunDXAsync(std::shared_ptr<DXRepairRun> run, bool extract) {
    SetIsDXRepairInstalling(true);
    const std::string language = _options.Language ? _options.Language() : services::Preferences::GetLanguage("en-US");
    auto work =
        threading::RunAsync([files = run->Files, extract, language, folder = ProgramFolder(), logger = _logger] {
            return services::ExtractAndRunDXRepair(files, extract, language, folder, *logger);
        });
    return threading::Then(
        work, this,
        [this, run](bool ran) {
            if (!ran) return ShowDXFailure(run, "RuntimeLibrary.ExtractFaild", "Extract faild");
            EndDXRepair(*run);
            return threading::Finished();
        },
        [this, run](std::exception_ptr error) { EndDXRepair(*run, error); });
}

QFuture<void> RuntimeLibraryViewModel::ShowDXFailure(std::shared_ptr<DXRepairRun> run, const char* key,
                                                     const char* english) {
    QFuture<MessageBoxResult> closed = messagebox::ShowMessageAsync(
        _msgBoxService.get(), _logger, QString(), LookUp(key, english), MessageBoxButtons::Ok, MessageBoxIcon::None);
    return threading::Then(
        closed, this, [this, run](MessageBoxResult) { EndDXRepair(*run); },
        [this, run](std::exception_ptr error) { EndDXRepair(*run, error); });
}

void RuntimeLibraryViewModel::EndDXRepair(DXRepairRun& run, std::exception_ptr error) {
    SetIsDXRepairDownloading(false);
    SetIsDXRepairInstalling(false);
    if (error) *run.Failure = error;
}

} // namespace velquist::viewmodels
