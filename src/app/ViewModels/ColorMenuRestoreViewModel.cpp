#include "ViewModels/ColorMenuRestoreViewModel.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include <QPointer>
#include <QPromise>
#include <QUrl>

#include "MessageBox/IMessageBoxService.h"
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

std::string ErrorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error.";
    }
}

void LogFailure(const std::shared_ptr<logging::Logger>& logger, std::exception_ptr error, const char* message,
                const QString& databasePath) {
    if (!logger) {
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        logger->Error(e, message, databasePath.toStdString());
    } catch (...) {
        logger->Error(message, databasePath.toStdString());
    }
}

std::filesystem::path ToPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

} // namespace

ColorMenuRestoreViewModel::ColorMenuRestoreViewModel(std::shared_ptr<views::MainWindow> owner,
                                                     std::shared_ptr<services::ColorMenuRestoreService> restoreService,
                                                     std::shared_ptr<messagebox::IMessageBoxService> messageBox,
                                                     std::shared_ptr<logging::Logger> logger,
                                                     std::shared_ptr<services::IFilePicker> picker, QObject* parent)
    : ViewModelBase(parent), _owner(std::move(owner)), _restoreService(std::move(restoreService)),
      _messageBox(std::move(messageBox)), _logger(std::move(logger)), _picker(std::move(picker)),
      _statusMessage(T(QStringLiteral("ColorMenuRestore.NoFileSelected"), QStringLiteral("No database selected."))) {}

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
    SetProperty(_isBusy, value, "IsBusy", &ColorMenuRestoreViewModel::IsBusyChanged);
    UpdateCommandStates();
}

void ColorMenuRestoreViewModel::SetCanRestore(bool value) {
    SetProperty(_canRestore, value, "CanRestore", &ColorMenuRestoreViewModel::CanRestoreChanged);
    UpdateCommandStates();
}

void ColorMenuRestoreViewModel::UpdateCommandStates() {
    if (_browseCanExecute != BrowseDatabaseCommandCanExecute()) {
        _browseCanExecute = BrowseDatabaseCommandCanExecute();
        emit BrowseDatabaseCommandCanExecuteChanged();
    }
    if (_restoreCanExecute != RestoreCommandCanExecute()) {
        _restoreCanExecute = RestoreCommandCanExecute();
        emit RestoreCommandCanExecuteChanged();
    }
}

services::IFilePicker& ColorMenuRestoreViewModel::Picker() {
    if (!_picker) {
        _picker = std::make_shared<services::FileDialogPicker>(_owner ? _owner->Window() : nullptr);
    }
    return *_picker;
}

void ColorMenuRestoreViewModel::RunCommand(bool& running, QFuture<void> (ColorMenuRestoreViewModel::*flow)()) {
    if (running) {
        return;
    }
    running = true;
    UpdateCommandStates();
    auto ended = [this, &running] {
        running = false;
        UpdateCommandStates();
        emit CommandFinished();
    };
    QFuture<void> done;
    if (!threading::Guarded(_logger, "ColorMenuRestore command", [&] { done = (this->*flow)(); })) {
        ended();
        return;
    }
    threading::ContinueOn(done, this, ended, [ended](std::exception_ptr) { ended(); });
}

void ColorMenuRestoreViewModel::BrowseDatabaseCommand() {
    if (BrowseDatabaseCommandCanExecute()) {
        RunCommand(_browseRunning, &ColorMenuRestoreViewModel::BrowseDatabaseAsync);
    }
}

void ColorMenuRestoreViewModel::RestoreCommand() {
    if (RestoreCommandCanExecute()) {
        RunCommand(_restoreRunning, &ColorMenuRestoreViewModel::RestoreAsync);
    }
}

QFuture<MessageBoxResult> ColorMenuRestoreViewModel::ShowBox(const QString& message, MessageBoxIcon icon,
                                                             MessageBoxButtons buttons) {
    return _messageBox->ShowAsync(Title(), message, buttons, icon);
}

QFuture<MessageBoxResult> ColorMenuRestoreViewModel::ShowNoRestoreNeededAsync() {
    return ShowBox(NoRestoreNeeded(), MessageBoxIcon::Info, MessageBoxButtons::Ok);
}

QFuture<void> ColorMenuRestoreViewModel::BrowseDatabaseAsync() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    auto finish = [promise] { promise->finish(); };

    services::FilePickerOptions options;
    options.Title = T(QStringLiteral("ColorMenuRestore.SelectDatabase"), QStringLiteral("Select database"));
    options.AllowMultiple = false;
    options.FileTypeName = T(QStringLiteral("ColorMenuRestore.DatabaseFile"), QString());
    options.Patterns = {QStringLiteral("*.db")};
    QFuture<QList<QUrl>> picked;
    if (!threading::Guarded(_logger, "Opening the database picker",
                            [&] { picked = Picker().OpenFilePickerAsync(options); })) {
        finish();
        return future;
    }
    threading::ContinueOn(
        picked, this,
        [this, finish](const QList<QUrl>& files) {
            if (files.isEmpty() || !files.first().isLocalFile()) {
                finish();
                return;
            }
            const QString path = files.first().toLocalFile();
            if (path.trimmed().isEmpty()) {
                finish();
                return;
            }
            SetDatabasePath(path);
            threading::ContinueOn(InspectSelectedDatabaseAsync(true), this, finish,
                                  [finish](std::exception_ptr) { finish(); });
        },
        [this, finish](std::exception_ptr error) {
            if (_logger) {
                _logger->Error("The database picker failed: {Error}", threading::ExceptionText(error));
            }
            finish();
        });
    return future;
}

QFuture<void> ColorMenuRestoreViewModel::InspectSelectedDatabaseAsync(bool showNoRestoreMessage) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();

    SetIsBusy(true);
    SetCanRestore(false);
    const QString databasePath = _databasePath;
    const QPointer<ColorMenuRestoreViewModel> self(this);
    auto finish = [self, promise] {
        if (self) {
            self->SetIsBusy(false);
        }
        promise->finish();
    };
    auto fail = [this, finish, databasePath](std::exception_ptr error) {
        LogFailure(_logger, error, InspectFailedLog, databasePath);
        SetCanRestore(false);
        SetStatusMessage(Format(QStringLiteral("ColorMenuRestore.InvalidDatabase"),
                                QStringLiteral("The selected database cannot be processed.\n{0}"),
                                std::array<i18n::FormatArgument, 1>{ErrorMessage(error)}));
        threading::ContinueOn(
            ShowBox(_statusMessage, MessageBoxIcon::Error, MessageBoxButtons::Ok), this,
            [finish](MessageBoxResult) { finish(); }, [finish](std::exception_ptr) { finish(); });
    };

    auto service = _restoreService;
    auto inspected =
        threading::RunAsync([service, path = ToPath(databasePath)] { return service->InspectDatabase(path); });
    threading::ContinueOn(
        inspected, this,
        [this, finish, fail, showNoRestoreMessage](const services::ColorMenuRestoreInspection& inspection) {
            if (!inspection.NeedsRestore) {
                SetStatusMessage(NoRestoreNeeded());
                if (!showNoRestoreMessage) {
                    finish();
                    return;
                }
                threading::ContinueOn(
                    ShowNoRestoreNeededAsync(), this, [finish](MessageBoxResult) { finish(); }, fail);
                return;
            }
            SetStatusMessage(Format(QStringLiteral("ColorMenuRestore.Ready"),
                                    QStringLiteral("Ready to restore {0} intermediate nodes and {1} menu items."),
                                    std::array<i18n::FormatArgument, 2>{std::int64_t{inspection.IntermediateNodeCount},
                                                                        std::int64_t{inspection.ChildNodeCount}}));
            SetCanRestore(true);
            finish();
        },
        fail);
    return future;
}

QFuture<void> ColorMenuRestoreViewModel::RestoreAsync() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    auto finish = [promise] { promise->finish(); };

    QFuture<MessageBoxResult> confirmed;
    if (!threading::Guarded(_logger, "Asking to confirm the restore", [&] {
            confirmed = ShowBox(T(QStringLiteral("ColorMenuRestore.Confirm"),
                                  QStringLiteral("The database will be backed up before restoration. Continue?")),
                                MessageBoxIcon::Warning, MessageBoxButtons::YesNo);
        })) {
        finish();
        return future;
    }
    threading::ContinueOn(
        confirmed, this,
        [this, finish](MessageBoxResult answer) {
            if (answer != MessageBoxResult::Yes) {
                finish();
                return;
            }
            RunRestore(finish);
        },
        [this, finish](std::exception_ptr error) {
            if (_logger) {
                _logger->Error("The restore confirmation failed: {Error}", threading::ExceptionText(error));
            }
            finish();
        });
    return future;
}

void ColorMenuRestoreViewModel::RunRestore(std::function<void()> finishFlow) {
    SetIsBusy(true);
    SetCanRestore(false);
    const QString databasePath = _databasePath;
    const QPointer<ColorMenuRestoreViewModel> self(this);
    auto finish = [self, finishFlow] {
        if (self) {
            self->SetIsBusy(false);
        }
        finishFlow();
    };
    auto fail = [this, finish, databasePath](std::exception_ptr error) {
        LogFailure(_logger, error, RestoreFailedLog, databasePath);
        SetStatusMessage(Format(QStringLiteral("ColorMenuRestore.Failed"),
                                QStringLiteral("Restore failed. The database was not changed.\n{0}"),
                                std::array<i18n::FormatArgument, 1>{ErrorMessage(error)}));
        threading::ContinueOn(
            ShowBox(_statusMessage, MessageBoxIcon::Error, MessageBoxButtons::Ok), this,
            [finish](MessageBoxResult) { finish(); }, [finish](std::exception_ptr) { finish(); });
    };

    // Once the service has answered, the database is as the status says: a
    // box that fails then is only logged, never reported as a failed restore.
    auto boxFailed = [this, finish](std::exception_ptr error) {
        if (_logger) {
            _logger->Error("The restore's message box failed: {Error}", threading::ExceptionText(error));
        }
        finish();
    };

    auto service = _restoreService;
    auto restored = threading::RunAsync([service, path = ToPath(databasePath)] { return service->Restore(path); });
    threading::ContinueOn(
        restored, this,
        [this, finish, boxFailed](const services::ColorMenuRestoreResult& result) {
            if (!result.Changed) {
                SetStatusMessage(NoRestoreNeeded());
                threading::ContinueOn(
                    ShowNoRestoreNeededAsync(), this, [finish](MessageBoxResult) { finish(); }, boxFailed);
                return;
            }
            SetStatusMessage(
                Format(QStringLiteral("ColorMenuRestore.Completed"),
                       QStringLiteral("Restore completed. Restored {0} menu items and removed {1} intermediate "
                                      "nodes.\nBackup file:\n{2}"),
                       std::array<i18n::FormatArgument, 3>{std::int64_t{result.RestoredChildNodeCount},
                                                           std::int64_t{result.RemovedIntermediateNodeCount},
                                                           result.BackupPath}));
            threading::ContinueOn(
                ShowBox(_statusMessage, MessageBoxIcon::Info, MessageBoxButtons::Ok), this,
                [finish](MessageBoxResult) { finish(); }, boxFailed);
        },
        fail);
}

} // namespace velquist::viewmodels
