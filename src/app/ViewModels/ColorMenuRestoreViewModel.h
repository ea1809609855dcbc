#pragma once
#include <exception>
#include <memory>
#include <optional>

#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "MessageBox/MessageBoxTypes.h"
#include "MessageBox/ShowMessage.h"
#include "ViewModels/AsyncRelayCommand.h"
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
struct ColorMenuRestoreInspection;
struct ColorMenuRestoreResult;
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
    Q_PROPERTY(QString DatabasePath READ DatabasePath NOTIFY DatabasePathChanged FINAL)
    Q_PROPERTY(QString StatusMessage READ StatusMessage NOTIFY StatusMessageChanged FINAL)
    Q_PROPERTY(bool IsBusy READ IsBusy NOTIFY IsBusyChanged FINAL)
    Q_PROPERTY(bool CanRestore READ CanRestore NOTIFY CanRestoreChanged FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* BrowseDatabaseCommand READ BrowseDatabaseCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* RestoreCommand READ RestoreCommand CONSTANT FINAL)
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

    // The commands' conditions; a command also refuses a second start while it runs.
    bool CanBrowseDatabase() const { return !_isBusy; }
    bool CanRunRestore() const { return _canRestore && !_isBusy; }

    AsyncRelayCommand* BrowseDatabaseCommand() const { return _browseDatabaseCommand; }
    AsyncRelayCommand* RestoreCommand() const { return _restoreCommand; }

    // Each completes when its flow has ended; failures are handled inside.
    QFuture<void> BrowseDatabaseAsync();
    QFuture<void> InspectSelectedDatabaseAsync(bool showNoRestoreMessage);
    QFuture<void> RestoreAsync();
    // onFailure: what a box that fails gives (the inspection reports it).
    QFuture<messagebox::MessageBoxResult>
    ShowNoRestoreNeededAsync(messagebox::BoxFailure onFailure = messagebox::BoxFailure::AnswerNone);

signals:
    void DatabasePathChanged();
    void StatusMessageChanged();
    void IsBusyChanged();
    void CanRestoreChanged();

private:
    // The database work's answer or its failure, carried back to the UI thread
    // so that a failure can still open its box before the flow ends.
    template <class T>
    struct Outcome {
        std::optional<T> Value;
        std::exception_ptr Error;
    };

    void SetDatabasePath(const QString& value);
    void SetStatusMessage(const QString& value);
    void SetIsBusy(bool value);
    void SetCanRestore(bool value);
    services::IFilePicker& Picker();

    // The flows' stages, in order, each on the UI thread.
    QFuture<void> OnDatabasePicked(const QList<QUrl>& files);
    QFuture<void> OnInspected(const Outcome<services::ColorMenuRestoreInspection>& outcome, const QString& databasePath,
                              bool showNoRestoreMessage);
    // The inspection's failure: logged, the status and its error box.
    QFuture<void> OnInspectionFailed(std::exception_ptr error, const QString& databasePath);
    QFuture<void> OnRestoreConfirmed(messagebox::MessageBoxResult answer);
    QFuture<void> RunRestore();
    QFuture<void> OnRestored(const Outcome<services::ColorMenuRestoreResult>& outcome, const QString& databasePath);
    // The last stage of the inspection and the restore, however they went.
    QFuture<void> EndBusy(QFuture<void> flow);

    std::shared_ptr<views::MainWindow> _owner;
    std::shared_ptr<services::ColorMenuRestoreService> _restoreService;
    std::shared_ptr<messagebox::IMessageBoxService> _messageBox;
    std::shared_ptr<logging::Logger> _logger;
    std::shared_ptr<services::IFilePicker> _picker;

    QString _databasePath;
    QString _statusMessage;
    bool _isBusy = false;
    bool _canRestore = false;
    AsyncRelayCommand* _browseDatabaseCommand;
    AsyncRelayCommand* _restoreCommand;
};

} // namespace velquist::viewmodels
