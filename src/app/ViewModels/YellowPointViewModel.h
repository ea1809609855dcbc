#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFuture>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Models/ScannerClientInfo.h"
#include "Models/ScannerClientListModel.h"
#include "ViewModels/AsyncRelayCommand.h"
#include "ViewModels/ViewModelBase.h"
#include "velquist/core/Utils/YellowPointFiles.h"

namespace velquist::logging {
class Logger;
}
namespace velquist::notifications {
class NotificationManager;
}

namespace velquist::viewmodels {

// The yellow-point page of the staff tools: pick an installed scanner client
// and switch its pair-debug output on or off in both of its INI files. The
// client list is read once, on a worker, when the view model is built; each
// switch does its file work (utils::SwitchYellowPoint) on a worker and reports
// with a toast on the UI thread. Its texts are fixed Chinese texts, not keys.
class YellowPointViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(velquist::models::ScannerClientListModel* ScannerClientList READ ScannerClientList CONSTANT FINAL)
    // The chosen client's place in ScannerClientList, -1 for none; the views
    // choose through it.
    Q_PROPERTY(int SelectedClientIndex READ SelectedClientIndex WRITE SetSelectedClientIndex NOTIFY
                   SelectedClientChanged FINAL)
    Q_PROPERTY(bool IsBtnEnabled READ IsBtnEnabled NOTIFY IsBtnEnabledChanged FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* EnableYellowCommand READ EnableYellowCommand CONSTANT FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* DisableYellowCommand READ DisableYellowCommand CONSTANT FINAL)
public:
    using IniWriter = utils::IniValueWriter;

    // What the page reads and writes outside itself; tests put in their own.
    // Every member is called on a worker thread.
    struct Environment {
        std::function<void()> InitProduction;
        std::function<std::string()> InstallPath;
        IniWriter WriteIniValue;
        static Environment Default();
    };

    explicit YellowPointViewModel(std::shared_ptr<notifications::NotificationManager> notificationManager,
                                  QObject* parent = nullptr);
    YellowPointViewModel(std::shared_ptr<notifications::NotificationManager> notificationManager,
                         Environment environment, QObject* parent = nullptr);

    models::ScannerClientListModel* ScannerClientList() const { return _scannerClientList; }

    const std::optional<models::ScannerClientInfo>& SelectedClient() const { return _selectedClient; }
    void SetSelectedClient(std::optional<models::ScannerClientInfo> value);
    int SelectedClientIndex() const;
    void SetSelectedClientIndex(int index);

    bool IsBtnEnabled() const { return _isBtnEnabled; }

    // Whether the client list has been read (it stays empty when there is
    // nothing to list).
    bool IsScannerClientInfoLoaded() const { return _isLoaded; }
    // Whether a switch is doing its file work. Each command refuses to start
    // while either runs, so a press meanwhile is passed over.
    bool IsSwitching() const { return _enableYellowCommand->IsRunning() || _disableYellowCommand->IsRunning(); }

    AsyncRelayCommand* EnableYellowCommand() const { return _enableYellowCommand; }
    AsyncRelayCommand* DisableYellowCommand() const { return _disableYellowCommand; }

signals:
    void SelectedClientChanged();
    void IsBtnEnabledChanged();
    // The client list has been read.
    void ScannerClientInfoLoaded();

private:
    // The two switches; each completes once its toast is shown. Only their
    // commands run them, one switch at a time.
    QFuture<void> OnEnableYellow();
    QFuture<void> OnDisableYellow();
    void LoadScannerClientInfo();
    void OnScannerClientsRead(const std::vector<utils::ScannerClientFolder>& clients);
    void EndLoad();
    QFuture<void> RunSwitch(bool on);
    void OnSwitched(bool on, utils::YellowPointSwitchOutcome outcome);
    void Toast(const QString& message);

    std::shared_ptr<notifications::NotificationManager> _notificationManager;
    Environment _environment;
    std::shared_ptr<logging::Logger> _logger;
    models::ScannerClientListModel* _scannerClientList;
    AsyncRelayCommand* _enableYellowCommand;
    AsyncRelayCommand* _disableYellowCommand;
    std::optional<models::ScannerClientInfo> _selectedClient;
    bool _isBtnEnabled = false;
    bool _isLoaded = false;
};

} // namespace velquist::viewmodels
