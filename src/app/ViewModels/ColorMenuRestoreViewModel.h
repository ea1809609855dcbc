#pragma once
#include <functional>
#include <memory>

#include <QFuture>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MessageBox/MessageBoxTypes.h"
#include "ViewModels/ViewModelBase.h"

namespace velquist::logging {
class Logger;
}
namespace velquist::messagebox {
class IMessageBoxService;
}
namespace velquist::services {
class ColorMenuRestoreService;
class IFilePicker;
} // namespace velquist::services
namespace velquist::views {
class MainWindow;
}

namespace velquist::viewmodels {

// The colour-menu restore page of the staff tools: pick the scanner's
// database, inspect it, and restore its colour menu after a confirmation.
// The database work runs on the worker pool; every property changes on the
// UI thread.
class ColorMenuRestoreViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(QString DatabasePath READ DatabasePath NOTIFY DatabasePathChanged)
    Q_PROPERTY(QString StatusMessage READ StatusMessage NOTIFY StatusMessageChanged)
    Q_PROPERTY(bool IsBusy READ IsBusy NOTIFY IsBusyChanged)
    Q_PROPERTY(bool CanRestore READ CanRestore NOTIFY CanRestoreChanged)
    Q_PROPERTY(bool BrowseDatabaseCommandCanExecute READ BrowseDatabaseCommandCanExecute NOTIFY
                   BrowseDatabaseCommandCanExecuteChanged)
    Q_PROPERTY(bool RestoreCommandCanExecute READ RestoreCommandCanExecute NOTIFY RestoreCommandCanExecuteChanged)
public:
    // picker: empty for the file dialog over owner's window (built on first use).
    ColorMenuRestoreViewModel(std::shared_ptr<views::MainWindow> owner,
                              std::shared_ptr<services::ColorMenuRestoreService> restoreService,
                              std::shared_ptr<messagebox::IMessageBoxService> messageBox,
                              std::shared_ptr<logging::Logger> logger,
                              std::shared_ptr<services::IFilePicker> picker = nullptr, QObject* parent = nullptr);
    ~ColorMenuRestoreViewModel() override;

    // The text of key in the current string tables; fallback when there are
    // none or the look-up gives nothing.
    static QString T(const QString& key, const QString& fallback);

    const QString& DatabasePath() const { return _databasePath; }
    const QString& StatusMessage() const { return _statusMessage; }
    bool IsBusy() const { return _isBusy; }
    bool CanRestore() const { return _canRestore; }

    bool CanBrowseDatabase() const { return !_isBusy; }
    bool CanRunRestore() const { return _canRestore && !_isBusy; }
    // The commands' guards: their condition, and not already running.
    bool BrowseDatabaseCommandCanExecute() const { return CanBrowseDatabase() && !_browseRunning; }
    bool RestoreCommandCanExecute() const { return CanRunRestore() && !_restoreRunning; }

    Q_INVOKABLE void BrowseDatabaseCommand();
    Q_INVOKABLE void RestoreCommand();

    // Each completes when its flow has ended; failures are handled inside.
    QFuture<void> BrowseDatabaseAsync();
    QFuture<void> InspectSelectedDatabaseAsync(bool showNoRestoreMessage);
    QFuture<void> RestoreAsync();
    QFuture<messagebox::MessageBoxResult> ShowNoRestoreNeededAsync();

signals:
    void DatabasePathChanged();
    void StatusMessageChanged();
    void IsBusyChanged();
    void CanRestoreChanged();
    void BrowseDatabaseCommandCanExecuteChanged();
    void RestoreCommandCanExecuteChanged();
    // A command's flow has ended (tests wait for it).
    void CommandFinished();

private:
    void SetDatabasePath(const QString& value);
    void SetStatusMessage(const QString& value);
    void SetIsBusy(bool value);
    void SetCanRestore(bool value);
    void UpdateCommandStates();
    void RunCommand(bool& running, QFuture<void> (ColorMenuRestoreViewModel::*flow)());
    services::IFilePicker& Picker();
    QFuture<messagebox::MessageBoxResult> ShowBox(const QString& message, messagebox::MessageBoxIcon icon,
                                                  messagebox::MessageBoxButtons buttons);
    void RunRestore(std::function<void()> finish);

    std::shared_ptr<views::MainWindow> _owner;
    std::shared_ptr<services::ColorMenuRestoreService> _restoreService;
    std::shared_ptr<messagebox::IMessageBoxService> _messageBox;
    std::shared_ptr<logging::Logger> _logger;
    std::shared_ptr<services::IFilePicker> _picker;

    QString _databasePath;
    QString _statusMessage;
    bool _isBusy = false;
    bool _canRestore = false;
    bool _browseRunning = false;
    bool _restoreRunning = false;
    bool _browseCanExecute = true;
    bool _restoreCanExecute = false;
};

} // namespace velquist::viewmodels
