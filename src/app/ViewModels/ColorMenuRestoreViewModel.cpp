#include "ViewModels/ColorMenuRestoreViewModel.h"

#include <array>
#include <filesystem>
#include <string>
#include <utility>

#include "MessageBox/IMessageBoxService.h"
#include "MessageBox/ShowMessage.h"
#include "Services/FilePicker.h"
#include "Threading/Background.h"
#include "Threading/CommandGuard.h"
#include "Views/MainWindow.h"
#include "velquist/core/Services/ColorMenuRestoreService.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/i18n/CompositeFormat.h"
#include "velquist/core/i18n/TextLookup.h"

namespace velquist::viewmodels {

namespace {

using messagebox::MessageBoxButtons;
using messagebox::MessageBoxIcon;
using messagebox::MessageBoxResult;

constexpr const char* InspectFailedLog = "检查颜色菜单数据库失败：{DatabasePath}";
constexpr const char* RestoreFailedLog = "还原颜色菜单数据库失败：{DatabasePath}";

QString Title() {
    return ColorMenuRestoreViewModel::T(QStringLiteral("ColorMenuRestore.Title"), QStringLiteral("Color menu restore"));
}

QString NoRestoreNeeded() {
    return ColorMenuRestoreViewModel::T(QStringLiteral("ColorMenuRestore.NoRestoreNeeded"),
                                        QStringLiteral("This database does not need to be restored."));
}

// The text of key with its placeholders filled.
template <std::size_t N>
QString Format(const QString& key, const QString& fallback, const std::array<i18n::FormatArgument, N>& arguments) {
    const std::string format = ColorMenuRestoreViewModel::T(key, fallback).toStdString();
    return QString::fromStdString(i18n::CompositeFormat(format, arguments));
}

std::string ErrorMessage(std::exception_ptr error) { return threading::ExceptionText(error, "Unknown error."); }

void LogFailure(const std::shared_ptr<logging::Logger>& logger, std::exception_ptr error, const char* message,
                const QString& databasePath) {
    if (logger) {
        threading::LogException(*logger, error, message, databasePath.toStdString());
    }
}

std::filesystem::path ToPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

// Runs work and keeps its answer or its failure.
template <class Outcome, class F>
Outcome Capture(F&& work) {
    Outcome outcome;
    try {
        outcome.Value = work();
    } catch (...) {
        outcome.Error = std::current_exception();
    }
    return outcome;
}

void LogUnexpected(const std::shared_ptr<logging::Logger>& logger, const char* stage, std::exception_ptr error) {
    if (logger) {
        logger->Error("{Stage} failed: {Error}", std::string(stage), threading::ExceptionText(error));
    }
}

} // namespace

ColorMenuRestoreViewModel::ColorMenuRestoreViewModel(std::shared_ptr<views::MainWindow> owner,
                                                     std::shared_ptr<services::ColorMenuRestoreService> restoreService,
                                                     std::shared_ptr<messagebox::IMessageBoxService> messageBox,
                                                     std::shared_ptr<logging::Logger> logger,
                                                     std::shared_ptr<services::IFilePicker> picker, QObject* parent)
    : ViewModelBase(parent), _owner(std::move(owner)), _restoreService(std::move(restoreService)),
      _messageBox(std::move(messageBox)), _logger(std::move(logger)), _picker(std::move(picker)),
      _statusMessage(T(QStringLiteral("ColorMenuRestore.NoFileSelected"), QStringLiteral("No database selected."))) {
    _browseDatabaseCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("BrowseDatabaseCommand"), [this](const QVariant&) { return BrowseDatabaseAsync(); },
        [this] { return CanBrowseDatabase(); }, this);
    _restoreCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("RestoreCommand"), [this](const QVariant&) { return RestoreAsync(); },
        [this] { return CanRunRestore(); }, this);
}

ColorMenuRestoreViewModel::~ColorMenuRestoreViewModel() = default;

QString ColorMenuRestoreViewModel::T(const QString& key, const QString& fallback) {
    const std::string text = i18n::TextLookup::Default().Get(key.toStdString(), fallback.toStdString());
    return text.empty() ? fallback : QString::fromStdString(text);
}

void ColorMenuRestoreViewModel::SetDatabasePath(const QString& value) {
    SetProperty(_databasePath, value, "DatabasePath", &ColorMenuRestoreViewModel::DatabasePathChanged);
}

void ColorMenuRestoreViewModel::SetStatusMessage(const QString& value) {
    SetProperty(_statusMessage, value, "StatusMessage", &ColorMenuRestoreViewModel::StatusMessageChanged);
}

void ColorMenuRestoreViewModel::SetIsBusy(bool value) {
    if (SetProperty(_isBusy, value, "IsBusy", &ColorMenuRestoreViewModel::IsBusyChanged)) {
        _browseDatabaseCommand->NotifyCanExecuteChanged();
        _restoreCommand->NotifyCanExecuteChanged();
    }
}

void ColorMenuRestoreViewModel::SetCanRestore(bool value) {
    if (SetProperty(_canRestore, value, "CanRestore", &ColorMenuRestoreViewModel::CanRestoreChanged)) {
        _restoreCommand->NotifyCanExecuteChanged();
    }
}

services::IFilePicker& ColorMenuRestoreViewModel::Picker() {
    if (!_picker) {
        _picker = std::make_shared<services::FileDialogPicker>(_owner ? _owner->Window() : nullptr);
    }
    return *_picker;
}

QFuture<MessageBoxResult> ColorMenuRestoreViewModel::ShowNoRestoreNeededAsync(messagebox::BoxFailure onFailure) {
    return messagebox::ShowMessageAsync(_messageBox.get(), _logger, Title(), NoRestoreNeeded(), MessageBoxButtons::Ok,
                                        MessageBoxIcon::Info, onFailure);
}

// Browse: the picker (UI) -> the chosen file (UI) -> the inspection.
QFuture<void> ColorMenuRestoreViewModel::BrowseDatabaseAsync() {
    services::FilePickerOptions options;
    options.Title = T(QStringLiteral("ColorMenuRestore.SelectDatabase"), QStringLiteral("Select database"));
    options.AllowMultiple = false;
    options.FileTypeName = T(QStringLiteral("ColorMenuRestore.DatabaseFile"), QString());
    options.Patterns = {QStringLiteral("*.db")};
    QFuture<QList<QUrl>> picked;
    if (!threading::Guarded(_logger, "Opening the database picker",
                            [&] { picked = Picker().OpenFilePickerAsync(options); })) {
        return threading::Finished();
    }
    return threading::Then(
        picked, this, [this](const QList<QUrl>& files) { return OnDatabasePicked(files); },
        [this](std::exception_ptr error) { LogUnexpected(_logger, "The database picker", error); });
}

QFuture<void> ColorMenuRestoreViewModel::OnDatabasePicked(const QList<QUrl>& files) {
    if (files.isEmpty() || !files.first().isLocalFile()) {
        return threading::Finished();
    }
    const QString path = files.first().toLocalFile();
    if (path.trimmed().isEmpty()) {
        return threading::Finished();
    }
    SetDatabasePath(path);
    return InspectSelectedDatabaseAsync(true);
}

// Inspection: busy (UI) -> the service on the pool -> the status and its box
// (UI) -> not busy (UI).
QFuture<void> ColorMenuRestoreViewModel::InspectSelectedDatabaseAsync(bool showNoRestoreMessage) {
    SetIsBusy(true);
    SetCanRestore(false);
    const QString databasePath = _databasePath;
    using Inspected = Outcome<services::ColorMenuRestoreInspection>;
    auto inspected = threading::RunAsync([service = _restoreService, path = ToPath(databasePath)] {
        return Capture<Inspected>([&] { return service->InspectDatabase(path); });
    });
    return EndBusy(threading::Then(
        inspected, this,
        [this, databasePath, showNoRestoreMessage](const Inspected& outcome) {
            return OnInspected(outcome, databasePath, showNoRestoreMessage);
        },
        [this](std::exception_ptr error) { LogUnexpected(_logger, "The inspection", error); }));
}

QFuture<void> ColorMenuRestoreViewModel::OnInspected(const Outcome<services::ColorMenuRestoreInspection>& outcome,
                                                     const QString& databasePath, bool showNoRestoreMessage) {
    if (outcome.Error) {
        return OnInspectionFailed(outcome.Error, databasePath);
    }
    const services::ColorMenuRestoreInspection& inspection = *outcome.Value;
    if (!inspection.NeedsRestore) {
        SetStatusMessage(NoRestoreNeeded());
        if (!showNoRestoreMessage) return threading::Finished();
        // A box that fails is a failure of the inspection.
        return threading::Then(
            ShowNoRestoreNeededAsync(messagebox::BoxFailure::Fail), this, [](MessageBoxResult) {},
            [this, databasePath](std::exception_ptr error) { return OnInspectionFailed(error, databasePath); });
    }
    SetStatusMessage(Format(QStringLiteral("ColorMenuRestore.Ready"),
                            QStringLiteral("Ready to restore {0} intermediate nodes and {1} menu items."),
                            std::array<i18n::FormatArgument, 2>{std::int64_t{inspection.IntermediateNodeCount},
                                                                std::int64_t{inspection.ChildNodeCount}}));
    SetCanRestore(true);
    return threading::Finished();
}

QFuture<void> ColorMenuRestoreViewModel::OnInspectionFailed(std::exception_ptr error, const QString& databasePath) {
    LogFailure(_logger, error, InspectFailedLog, databasePath);
    SetCanRestore(false);
    SetStatusMessage(Format(QStringLiteral("ColorMenuRestore.InvalidDatabase"),
                            QStringLiteral("The selected database cannot be processed.\n{0}"),
                            std::array<i18n::FormatArgument, 1>{ErrorMessage(error)}));
    return QFuture<void>(messagebox::ShowMessageAsync(_messageBox.get(), _logger, Title(), _statusMessage,
                                                      MessageBoxButtons::Ok, MessageBoxIcon::Error));
}

// Restore: the confirmation (UI) -> busy (UI) -> the service on the pool ->
// the status and its box (UI) -> not busy (UI).
QFuture<void> ColorMenuRestoreViewModel::RestoreAsync() {
    const QFuture<MessageBoxResult> confirmed =
        messagebox::ShowMessageAsync(_messageBox.get(), _logger, Title(),
                                     T(QStringLiteral("ColorMenuRestore.Confirm"),
                                       QStringLiteral("The database will be backed up before restoration. Continue?")),
                                     MessageBoxButtons::YesNo, MessageBoxIcon::Warning);
    return threading::Then(
        confirmed, this, [this](MessageBoxResult answer) { return OnRestoreConfirmed(answer); },
        [this](std::exception_ptr error) { LogUnexpected(_logger, "The restore", error); });
}

QFuture<void> ColorMenuRestoreViewModel::OnRestoreConfirmed(MessageBoxResult answer) {
    return answer == MessageBoxResult::Yes ? RunRestore() : threading::Finished();
}

QFuture<void> ColorMenuRestoreViewModel::RunRestore() {
    SetIsBusy(true);
    SetCanRestore(false);
    const QString databasePath = _databasePath;
    using Restored = Outcome<services::ColorMenuRestoreResult>;
    auto restored = threading::RunAsync([service = _restoreService, path = ToPath(databasePath)] {
        return Capture<Restored>([&] { return service->Restore(path); });
    });
    return EndBusy(threading::Then(
        restored, this, [this, databasePath](const Restored& outcome) { return OnRestored(outcome, databasePath); },
        [this](std::exception_ptr error) { LogUnexpected(_logger, "The restore", error); }));
}

// Once the service has answered, the database is as the status says: a box
// that fails then is only logged (ShowMessageAsync does), never reported as a
// failed restore.
QFuture<void> ColorMenuRestoreViewModel::OnRestored(const Outcome<services::ColorMenuRestoreResult>& outcome,
                                                    const QString& databasePath) {
    if (outcome.Error) {
        LogFailure(_logger, outcome.Error, RestoreFailedLog, databasePath);
        SetStatusMessage(Format(QStringLiteral("ColorMenuRestore.Failed"),
                                QStringLiteral("Restore failed. The database was not changed.\n{0}"),
                                std::array<i18n::FormatArgument, 1>{ErrorMessage(outcome.Error)}));
        return QFuture<void>(messagebox::ShowMessageAsync(_messageBox.get(), _logger, Title(), _statusMessage,
                                                          MessageBoxButtons::Ok, MessageBoxIcon::Error));
    }
    const services::ColorMenuRestoreResult& result = *outcome.Value;
    if (!result.Changed) {
        SetStatusMessage(NoRestoreNeeded());
        return QFuture<void>(ShowNoRestoreNeededAsync());
    }
    SetStatusMessage(Format(QStringLiteral("ColorMenuRestore.Completed"),
                            QStringLiteral("Restore completed. Restored {0} menu items and removed {1} intermediate "
                                           "nodes.\nBackup file:\n{2}"),
                            std::array<i18n::FormatArgument, 3>{std::int64_t{result.RestoredChildNodeCount},
                                                                std::int64_t{result.RemovedIntermediateNodeCount},
                                                                result.BackupPath}));
    return QFuture<void>(messagebox::ShowMessageAsync(_messageBox.get(), _logger, Title(), _statusMessage,
                                                      MessageBoxButtons::Ok, MessageBoxIcon::Info));
}

QFuture<void> ColorMenuRestoreViewModel::EndBusy(QFuture<void> flow) {
    return threading::Then(flow, this, [this] { SetIsBusy(false); });
}

} // namespace velquist::viewmodels
