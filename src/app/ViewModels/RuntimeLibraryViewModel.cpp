#include "ViewModels/RuntimeLibraryViewModel.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>

#include <QCoreApplication>
#include <QPromise>
#include <QThread>

#include "Events/Messenger.h"
#include "Events/NetworkChangedEvent.h"
#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/MessageBoxService.h"
#include "Threading/Background.h"
#include "Threading/CommandGuard.h"
#include "velquist/core/Services/Preferences.h"
#include "velquist/core/Utils/NetworkUtils.h"
#include "velquist/core/Utils/RuntimeLibraryCheck.h"
#include "velquist/core/Utils/SetupProgram.h"
#include "velquist/core/Utils/ZipExtractor.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/KnownFolders.h"

namespace velquist::viewmodels {

namespace fs = std::filesystem;
using messagebox::MessageBoxButtons;
using messagebox::MessageBoxIcon;
using messagebox::MessageBoxResult;
using utils::RuntimeLibraryCheck;

namespace {

bool FileExists(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

QString LookUp(const char* key, const char* english) {
    return messagebox::MessageBoxService::GetI18nValue(QString::fromLatin1(key), QString::fromUtf8(english));
}

QFuture<void> Finished() {
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
}

} // namespace

// What the flows on the worker pool hold: they reach the view model only
// through Ui, which runs a step on the UI thread and gives up when the view
// model is gone.
struct RuntimeLibraryViewModel::Context {
    QPointer<RuntimeLibraryViewModel> Self;
    std::shared_ptr<logging::Logger> Logger;
    RuntimeLibraryOptions Options;

    fs::path ProgramFolder() const {
        return Options.ProgramFolder.empty() ? platform::ProgramFolder() : Options.ProgramFolder;
    }

    // Runs step(viewModel) on the UI thread and gives its result; blocks the
    // calling worker meanwhile. OperationCanceledError when the view model (or
    // the application) is gone, or when the program ends before the UI thread
    // took the step (after its event loop has stopped it never will).
    template <class F>
    auto Ui(F&& step) const {
        using R = std::invoke_result_t<F&, RuntimeLibraryViewModel&>;
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) throw platform::OperationCanceledError();
        if (QThread::currentThread() == app->thread()) {
            RuntimeLibraryViewModel* vm = Self.data();
            if (vm == nullptr) throw platform::OperationCanceledError();
            return step(*vm);
        }
        struct Hop {
            std::mutex Mutex;
            std::condition_variable Done;
            bool Finished = false;
            bool Abandoned = false;
        };
        auto hop = std::make_shared<Hop>();
        std::exception_ptr error;
        bool ran = false;
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
        QMetaObject::invokeMethod(
            app,
            [&, hop, self = Self] {
                // The worker's locals live as long as it waits: a hop it gave up runs nothing.
                std::lock_guard lock(hop->Mutex);
                if (hop->Abandoned) return;
                if (RuntimeLibraryViewModel* vm = self.data()) {
                    ran = true;
                    try {
                        if constexpr (std::is_void_v<R>) {
                            step(*vm);
                        } else {
                            result.emplace(step(*vm));
                        }
                    } catch (...) {
                        error = std::current_exception();
                    }
                }
                hop->Finished = true;
                hop->Done.notify_all();
            },
            Qt::QueuedConnection);
        {
            std::unique_lock lock(hop->Mutex);
            const std::stop_token shutdown = threading::ShutdownToken();
            while (!hop->Finished) {
                if (shutdown.stop_requested()) {
                    hop->Abandoned = true;
                    throw platform::OperationCanceledError();
                }
                hop->Done.wait_for(lock, std::chrono::milliseconds(50));
            }
        }
        if (error) std::rethrow_exception(error);
        if (!ran) throw platform::OperationCanceledError();
        if constexpr (!std::is_void_v<R>) return std::move(*result);
    }

    // Posts a step to the UI thread without waiting; dropped when the view model is gone.
    template <class F>
    void Post(F step) const {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return;
        QMetaObject::invokeMethod(
            app,
            [self = Self, step = std::move(step)]() mutable {
                if (self) step(*self);
            },
            Qt::QueuedConnection);
    }

    // One download through its own engine; ends when `own` or the program's
    // shutdown is requested.
    void Download(const std::string& url, const std::string& outFileName, const fs::path& folder,
                  const std::stop_token& own, utils::Aria2RpcDownloader::ProgressCallback onProgress) const {
        utils::DownloadRunOptions options;
        options.RpcPort = Options.RpcPort;
        options.DownloadDir = folder;
        options.Request.Url = url;
        options.Request.OutFileName = outFileName;
        options.OnProgress = std::move(onProgress);
        options.AllowedHosts = Options.AllowedHosts;
        options.ProgramFolder = Options.ProgramFolder;
        options.ReadyTimeout = Options.ReadyTimeout;
        options.PollInterval = Options.PollInterval;
        std::stop_source stop;
        std::stop_callback byUser(own, [&stop] { stop.request_stop(); });
        std::stop_callback byShutdown(threading::ShutdownToken(), [&stop] { stop.request_stop(); });
        utils::Aria2DownloadRunner::Run(options, stop.get_token());
    }

    MessageBoxResult ShowBox(const char* titleKey, const char* titleEnglish, const char* key, const char* english,
                             MessageBoxButtons buttons, MessageBoxIcon icon) const {
        QFuture<MessageBoxResult> box = Ui([&](RuntimeLibraryViewModel& vm) -> QFuture<MessageBoxResult> {
            if (!vm._msgBoxService) return {};
            const QString title = titleKey != nullptr ? LookUp(titleKey, titleEnglish) : QString();
            return vm._msgBoxService->ShowAsync(title, LookUp(key, english), buttons, icon);
        });
        box.waitForFinished();
        return box.resultCount() > 0 ? box.result() : MessageBoxResult::None;
    }

    void EnsureDownloaded(const QPointer<Item>& row) const;
    void InstallAndRecheck(const QPointer<Item>& row) const;
    void RunInstaller(const fs::path& exePath, const std::string& args) const {
        utils::RunSetupProgram(exePath, args, ProgramFolder());
    }
    void OneClickFix() const;
    void ForcedFix() const;
    void RestartAfterNetworkChange() const;
    void ClickDXRepair() const;
    std::pair<bool, QString> DownloadDX(const QString& localFileName) const;
    bool ExtractDX(const fs::path& archivePath, const fs::path& destinationDir) const;
};

// ---- construction and state ----

RuntimeLibraryViewModel::RuntimeLibraryViewModel(std::shared_ptr<logging::Logger> logger,
                                                 std::shared_ptr<messagebox::IMessageBoxService> msgBoxService,
                                                 RuntimeLibraryOptions options)
    : _msgBoxService(std::move(msgBoxService)), _logger(std::move(logger)), _options(std::move(options)),
      _items(new models::ObjectListModel(this)) {
    if (!_logger) _logger = logging::GetLogger("RuntimeLibraryViewModel");
    _context = std::make_shared<Context>(Context{this, _logger, _options});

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

fs::path RuntimeLibraryViewModel::ExeDirOf(const fs::path& programFolder) { return programFolder / "EXE"; }

fs::path RuntimeLibraryViewModel::ExeDir() const { return ExeDirOf(_context->ProgramFolder()); }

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
    const std::string_view bucket = network == models::NetworkEnum::SouthEast ? utils::NetworkUtils::SouthEastBucket
                                                                              : utils::NetworkUtils::MainBucket;
    return utils::NetworkUtils::GetDownloadUrl(_options.Storage, network, bucket, objectKey);
}

bool RuntimeLibraryViewModel::IsPackageMissing(const QString& localFileName) const {
    return !FileExists(ExeDir() / localFileName.toStdString());
}

fs::path RuntimeLibraryViewModel::GetLocalExePath(const Item& item) const {
    return ExeDir() / item.LocalFileName().toStdString();
}

bool RuntimeLibraryViewModel::RecheckInstalled(const QString& name) {
    if (name == QLatin1String("vcredist_x64")) return RuntimeLibraryCheck::CheckVC64();
    if (name == QLatin1String("vcredist13_x64")) return RuntimeLibraryCheck::CheckVC13();
    if (name == QLatin1String("vcredist17_x64")) return RuntimeLibraryCheck::CheckVC17();
    if (name == QLatin1String("vcredist19_x64")) return RuntimeLibraryCheck::CheckVC19();
    if (name == QLatin1String("MindVision")) return RuntimeLibraryCheck::CheckForMindVision();
    return false;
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
        const QString args = QStringLiteral(" /q /norestart");
        // The rules run before the list is touched: a failing rule leaves the old rows.
        const bool vc64 = RuntimeLibraryCheck::CheckVC64();
        const bool vc13 = RuntimeLibraryCheck::CheckVC13();
        const bool vc17 = RuntimeLibraryCheck::CheckVC17();
        const bool vc19 = RuntimeLibraryCheck::CheckVC19();
        const bool mindVision = RuntimeLibraryCheck::CheckForMindVision();
        rows.push_back(MakeItem(QStringLiteral("vcredist_x64"), vc64, QStringLiteral("vcredist_x64.exe"), args));
        rows.push_back(MakeItem(QStringLiteral("vcredist13_x64"), vc13, QStringLiteral("vcredist13_x64.exe"), args));
        rows.push_back(MakeItem(QStringLiteral("vcredist17_x64"), vc17, QStringLiteral("vcredist17_x64.exe"), args));
        rows.push_back(MakeItem(QStringLiteral("vcredist19_x64"), vc19, QStringLiteral("vcredist19_x64.exe"), args));
        rows.push_back(MakeItem(QStringLiteral("MindVision"), mindVision, QStringLiteral("MindVision.exe"), QString()));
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

QFuture<void> RuntimeLibraryViewModel::RunFlow(std::function<void(Context&)> body) {
    auto context = _context;
    return threading::RunAsync([context, body = std::move(body)] { body(*context); });
}

// ---- one row ----

QFuture<void> RuntimeLibraryViewModel::DownloadItemAsync(Item* item) {
    if (item == nullptr) return Finished();
    _currentItem = item;
    return EnsureDownloadedAsync(item);
}

QFuture<void> RuntimeLibraryViewModel::EnsureDownloadedAsync(Item* item) {
    const QPointer<Item> row(item);
    return RunFlow([row](Context& context) { context.EnsureDownloaded(row); });
}

void RuntimeLibraryViewModel::Context::EnsureDownloaded(const QPointer<Item>& row) const {
    struct Start {
        bool Download = false;
        std::string Url;
        std::string OutFileName;
        std::string ObjectKey;
        fs::path Folder;
        std::shared_ptr<std::stop_source> Source;
    };
    const Start start = Ui([&](RuntimeLibraryViewModel& vm) {
        Start s;
        if (!row) return s;
        if (FileExists(vm.GetLocalExePath(*row))) {
            row->SetRequiredDownload(false);
            row->SetProgress(100);
            return s;
        }
        s.Folder = vm.ExeDir();
        fs::create_directories(s.Folder);
        s.ObjectKey = row->ObjectKey().toStdString();
        s.OutFileName = row->LocalFileName().toStdString();
        s.Url = vm.GetDownloadUrl(vm.CurrentRegion(), s.ObjectKey);
        s.Source = std::make_shared<std::stop_source>();
        vm._rowDownloads.push_back({row, s.Source});
        vm.SetIsDownloading(true);
        row->SetIsBusy(true);
        row->SetIsDownloading(true);
        row->SetProgress(0);
        s.Download = true;
        return s;
    });
    if (!start.Download) return;

    bool completed = false;
    std::exception_ptr noClient;
    try {
        const auto source = start.Source;
        Download(start.Url, start.OutFileName, start.Folder, source->get_token(),
                 [this, row, source](const utils::Aria2Progress& progress) {
                     const double percent = progress.Percent;
                     Post([row, source, percent](RuntimeLibraryViewModel&) {
                         // A report that was under way when the row was cancelled changes nothing.
                         if (!row || source->stop_requested()) return;
                         row->SetIsDownloading(true);
                         row->SetProgress(percent);
                     });
                 });
        completed = true;
    } catch (const platform::OperationCanceledError&) {
        // Cancelled by the user, a region change or the program's end: nothing to report.
    } catch (const platform::FileNotFoundError&) {
        // No engine: the client could not be made; that goes to the caller.
        noClient = std::current_exception();
    } catch (const std::exception& e) {
        Logger->Error(e, "下载失败: {ObjectKey}", start.ObjectKey);
    }

    Ui([&](RuntimeLibraryViewModel& vm) {
        auto& downloads = vm._rowDownloads;
        downloads.erase(std::remove_if(downloads.begin(), downloads.end(),
                                       [&](const RowDownload& d) { return d.Source == start.Source; }),
                        downloads.end());
        vm.SetIsDownloading(!downloads.empty());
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
        row->SetRequiredDownload(!FileExists(vm.GetLocalExePath(*row)));
    });
    if (noClient) std::rethrow_exception(noClient);
}

QFuture<void> RuntimeLibraryViewModel::InstallItemAsync(Item* item) {
    if (item == nullptr) return Finished();
    return InstallAndRecheckAsync(item);
}

QFuture<void> RuntimeLibraryViewModel::InstallAndRecheckAsync(Item* item) {
    const QPointer<Item> row(item);
    return RunFlow([row](Context& context) { context.InstallAndRecheck(row); });
}

void RuntimeLibraryViewModel::Context::InstallAndRecheck(const QPointer<Item>& row) const {
    struct Start {
        fs::path Path;
        std::string Args;
        QString Name;
    };
    const Start start = Ui([&](RuntimeLibraryViewModel& vm) {
        Start s;
        if (!row) return s;
        const fs::path path = vm.GetLocalExePath(*row);
        if (!FileExists(path)) {
            row->SetRequiredDownload(true);
            return s;
        }
        row->SetIsBusy(true);
        s.Path = path;
        s.Args = row->InstallArgs().toStdString();
        s.Name = row->Name();
        return s;
    });
    if (start.Path.empty()) return;
    auto notBusy = [&](RuntimeLibraryViewModel&) {
        if (row) row->SetIsBusy(false);
    };
    try {
        RunInstaller(start.Path, start.Args);
        // Only this row is detected again.
        Ui([&](RuntimeLibraryViewModel&) {
            const bool installed = RecheckInstalled(start.Name);
            if (row) row->SetIsInstalled(installed);
        });
    } catch (const std::exception& e) {
        Logger->Error(e, "安装失败: {Name}", start.Name.toStdString());
        try {
            Ui(notBusy);
        } catch (...) {}
        throw;
    }
    Ui(notBusy);
}

QFuture<void> RuntimeLibraryViewModel::RunInstallerAsync(const fs::path& exePath, const QString& args) {
    const std::string arguments = args.toStdString();
    return RunFlow([exePath, arguments](Context& context) { context.RunInstaller(exePath, arguments); });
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
    return RunFlow([](Context& context) { context.OneClickFix(); });
}

void RuntimeLibraryViewModel::Context::OneClickFix() const {
    try {
        const auto missing = Ui([](RuntimeLibraryViewModel& vm) {
            std::vector<QPointer<Item>> rows;
            for (int i = 0; i < vm._items->Count(); ++i) {
                Item* row = vm.ItemAt(i);
                if (row != nullptr && !row->IsInstalled()) rows.emplace_back(row);
            }
            return rows;
        });
        if (!missing.empty()) {
            for (const auto& row : missing) {
                EnsureDownloaded(row);
                InstallAndRecheck(row);
            }
            Ui([](RuntimeLibraryViewModel& vm) { vm.Refresh(); });
        }
    } catch (const platform::OperationCanceledError&) {
        Logger->Info("OneClickFix canceled");
    } catch (const std::exception& e) {
        Logger->Error(e, "OneClickFix failed");
    }
    try {
        Ui([](RuntimeLibraryViewModel& vm) {
            vm.SetIsLoading(false);
            vm.SetIsDownloading(!vm._rowDownloads.empty());
        });
    } catch (const platform::OperationCanceledError&) {}
}

QFuture<void> RuntimeLibraryViewModel::ForcedFixAsync() {
    if (_isLoading) return Finished();
    SetIsLoading(true);
    return RunFlow([](Context& context) { context.ForcedFix(); });
}

void RuntimeLibraryViewModel::Context::ForcedFix() const {
    try {
        const auto rows = Ui([](RuntimeLibraryViewModel& vm) {
            std::vector<QPointer<Item>> all;
            for (int i = 0; i < vm._items->Count(); ++i) all.emplace_back(vm.ItemAt(i));
            return all;
        });
        for (const auto& row : rows) {
            EnsureDownloaded(row);
            const auto installer = Ui([&](RuntimeLibraryViewModel& vm) {
                return row ? std::make_pair(vm.GetLocalExePath(*row), row->InstallArgs().toStdString())
                           : std::make_pair(fs::path(), std::string());
            });
            RunInstaller(installer.first, installer.second);
        }
        Ui([](RuntimeLibraryViewModel& vm) { vm.Refresh(); });
    } catch (const platform::OperationCanceledError&) {
        Logger->Info("ForcedFix canceled");
    } catch (const std::exception& e) {
        Logger->Error(e, "强制重新安装");
    }
    try {
        Ui([](RuntimeLibraryViewModel& vm) {
            vm.SetIsLoading(false);
            vm.SetIsDownloading(!vm._rowDownloads.empty());
        });
    } catch (const platform::OperationCanceledError&) {}
}

// ---- region change ----

QFuture<void> RuntimeLibraryViewModel::OnNetworkChangedAsync(const events::NetworkChangedEvent&) {
    // Only a row download is offered a restart; the DirectX archive keeps its region.
    if (!_isDownloading || !_msgBoxService) return Finished();
    return RunFlow([](Context& context) {
        try {
            context.RestartAfterNetworkChange();
        } catch (const platform::OperationCanceledError&) {
        } catch (const std::exception& e) {
            context.Logger->Error(e, "Restarting the download after a region change failed");
        }
    });
}

void RuntimeLibraryViewModel::Context::RestartAfterNetworkChange() const {
    const MessageBoxResult answer = ShowBox(
        "RuntimeLibrary.NetworkChangedTitle", "Network", "RuntimeLibrary.NetworkChangedContent",
        "Network changes detected. Would you like to re-download?", MessageBoxButtons::YesNo, MessageBoxIcon::Question);
    if (answer != MessageBoxResult::Yes) return;
    Ui([](RuntimeLibraryViewModel& vm) { vm.CancelCurrent(); });
    // Each cancelled download gives its engine and its port back before it ends.
    while (Ui([](RuntimeLibraryViewModel& vm) { return vm._isDownloading; })) {
        std::this_thread::sleep_for(Options.RestartPollInterval);
    }
    const QPointer<Item> current = Ui([](RuntimeLibraryViewModel& vm) { return QPointer<Item>(vm._currentItem); });
    if (current) EnsureDownloaded(current);
}

// ---- DirectX repair ----

QFuture<void> RuntimeLibraryViewModel::ClickDXRepairAsync() {
    return RunFlow([](Context& context) { context.ClickDXRepair(); });
}

void RuntimeLibraryViewModel::Context::ClickDXRepair() const {
    auto idle = [](RuntimeLibraryViewModel& vm) {
        vm.SetIsDXRepairDownloading(false);
        vm.SetIsDXRepairInstalling(false);
    };
    try {
        const fs::path exeDir = ExeDirOf(ProgramFolder());
        const fs::path archive = exeDir / DXArchiveName;
        const fs::path tool = exeDir / DXFolderName / DXToolName;
        bool extract = true;
        bool ready = true;
        if (FileExists(tool)) {
            extract = false;
        } else if (!FileExists(archive)) {
            Ui([](RuntimeLibraryViewModel& vm) { vm.SetIsDXRepairDownloading(true); });
            if (!DownloadDX(QString::fromLatin1(DXArchiveName)).first) {
                ShowBox(nullptr, nullptr, "RuntimeLibrary.DownloadFaild", "Download faild", MessageBoxButtons::Ok,
                        MessageBoxIcon::None);
                ready = false;
            }
        }
        if (ready) {
            Ui([](RuntimeLibraryViewModel& vm) { vm.SetIsDXRepairInstalling(true); });
            if (extract && !ExtractDX(archive, tool.parent_path())) {
                ShowBox(nullptr, nullptr, "RuntimeLibrary.ExtractFaild", "Extract faild", MessageBoxButtons::Ok,
                        MessageBoxIcon::None);
                ready = false;
            }
        }
        if (ready) {
            const std::string language =
                Options.Language ? Options.Language() : services::Preferences::GetLanguage("en-US");
            RunInstaller(tool, language == "en-US" ? "/English" : "/Chinese");
        }
    } catch (...) {
        try {
            Ui(idle);
        } catch (...) {}
        throw;
    }
    Ui(idle);
}

QFuture<std::pair<bool, QString>> RuntimeLibraryViewModel::DownloadDXAsync(const QString& localFileName) {
    auto context = _context;
    return threading::RunAsync([context, localFileName] { return context->DownloadDX(localFileName); });
}

std::pair<bool, QString> RuntimeLibraryViewModel::Context::DownloadDX(const QString& localFileName) const {
    struct Start {
        fs::path Folder;
        std::string Url;
        std::shared_ptr<std::stop_source> Source;
    };
    const Start start = Ui([&](RuntimeLibraryViewModel& vm) {
        Start s;
        s.Folder = vm.ExeDir();
        fs::create_directories(s.Folder);
        s.Url = vm.GetDownloadUrl(vm.CurrentRegion(), localFileName.toStdString());
        // The archive has a cancellation of its own: no row's Cancel reaches it.
        s.Source = std::make_shared<std::stop_source>();
        vm._dxDownload = s.Source;
        return s;
    });
    std::pair<bool, QString> result{false, QString()};
    std::exception_ptr noClient;
    try {
        Download(start.Url, localFileName.toStdString(), start.Folder, start.Source->get_token(),
                 [this](const utils::Aria2Progress& progress) {
                     const double percent = progress.Percent;
                     Post([percent](RuntimeLibraryViewModel& vm) { vm.SetDXRepairDownloadProgress(percent); });
                 });
        Ui([](RuntimeLibraryViewModel& vm) {
            vm.SetDXRepairDownloadProgress(100);
            vm.SetIsDXRepairDownloading(false);
        });
        result = {true, QString()};
    } catch (const platform::FileNotFoundError&) {
        noClient = std::current_exception();
    } catch (const std::exception& e) {
        Logger->Error(e, "下载 DX 异常");
        result = {false, QString::fromUtf8(e.what())};
    }
    try {
        Ui([](RuntimeLibraryViewModel& vm) { vm.SetIsDXRepairDownloading(false); });
    } catch (const platform::OperationCanceledError&) {}
    if (noClient) std::rethrow_exception(noClient);
    return result;
}

QFuture<bool> RuntimeLibraryViewModel::ExtractDXZipAsync(const fs::path& archivePath, const fs::path& destinationDir) {
    auto context = _context;
    return threading::RunAsync(
        [context, archivePath, destinationDir] { return context->ExtractDX(archivePath, destinationDir); });
}

bool RuntimeLibraryViewModel::Context::ExtractDX(const fs::path& archivePath, const fs::path& destinationDir) const {
    if (utils::TryExtractZipArchive(archivePath, destinationDir, *Logger)) return true;
    // A damaged archive would fail the same way on every click: the next one downloads it anew.
    std::error_code ignored;
    fs::remove(archivePath, ignored);
    fs::remove_all(destinationDir, ignored);
    return false;
}

} // namespace velquist::viewmodels
