#include "ViewModels/YellowPointViewModel.h"

#include <utility>

#include <QQuickItem> // the notification manager needs it whole

#include "Notifications/NotificationManager.h"
#include "Threading/Background.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Utils/IniHelper.h"
#include "velquist/core/Utils/Production.h"

namespace velquist::viewmodels {

namespace {

const QString kSwitchedOn = QStringLiteral("已开启黄点");
const QString kSwitchedOff = QStringLiteral("已关闭黄点");
const QString kCannotSwitchOn = QStringLiteral("找不到路径，无法开启");
const QString kCannotSwitchOff = QStringLiteral("找不到路径，无法关闭");

} // namespace

YellowPointViewModel::Environment YellowPointViewModel::Environment::Default() {
    Environment e;
    e.InitProduction = [] { utils::Production::Init(); };
    e.InstallPath = [] { return utils::Production::InstallPath(); };
    e.WriteIniValue = [](const std::string& file, const std::string& section, const std::string& key,
                         const std::string& value) { return utils::IniHelper(file).SetValue(section, key, value); };
    return e;
}

YellowPointViewModel::YellowPointViewModel(std::shared_ptr<notifications::NotificationManager> notificationManager,
                                           QObject* parent)
    : YellowPointViewModel(std::move(notificationManager), Environment::Default(), parent) {}

YellowPointViewModel::YellowPointViewModel(std::shared_ptr<notifications::NotificationManager> notificationManager,
                                           Environment environment, QObject* parent)
    : ViewModelBase(parent), _notificationManager(std::move(notificationManager)), _environment(std::move(environment)),
      _logger(logging::GetLogger("YellowPointViewModel")),
      _scannerClientList(new models::ScannerClientListModel(this)) {
    _enableYellowCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("EnableYellowCommand"), [this](const QVariant&) { return OnEnableYellow(); },
        [this] { return !_disableYellowCommand->IsRunning(); }, this);
    _disableYellowCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("DisableYellowCommand"), [this](const QVariant&) { return OnDisableYellow(); },
        [this] { return !_enableYellowCommand->IsRunning(); }, this);
    // One switch at a time: while one runs, the other cannot start either.
    connect(_enableYellowCommand, &AsyncRelayCommand::IsRunningChanged, _disableYellowCommand,
            [this] { _disableYellowCommand->NotifyCanExecuteChanged(); });
    connect(_disableYellowCommand, &AsyncRelayCommand::IsRunningChanged, _enableYellowCommand,
            [this] { _enableYellowCommand->NotifyCanExecuteChanged(); });
    LoadScannerClientInfo();
}

void YellowPointViewModel::SetSelectedClient(std::optional<models::ScannerClientInfo> value) {
    const bool present = value.has_value();
    SetProperty(_selectedClient, std::move(value), "SelectedClient", &YellowPointViewModel::SelectedClientChanged,
                [this, present] {
                    SetProperty(_isBtnEnabled, present, "IsBtnEnabled", &YellowPointViewModel::IsBtnEnabledChanged);
                });
}

int YellowPointViewModel::SelectedClientIndex() const {
    return _selectedClient ? _scannerClientList->IndexOf(*_selectedClient) : -1;
}

void YellowPointViewModel::SetSelectedClientIndex(int index) {
    if (index < 0 || index >= _scannerClientList->Count()) {
        SetSelectedClient(std::nullopt);
        return;
    }
    SetSelectedClient(_scannerClientList->At(index));
}

QFuture<void> YellowPointViewModel::OnEnableYellow() { return RunSwitch(true); }

QFuture<void> YellowPointViewModel::OnDisableYellow() { return RunSwitch(false); }

// The registered installation's clients, read on the pool -> the list (UI).
void YellowPointViewModel::LoadScannerClientInfo() {
    auto read = threading::RunAsync([environment = _environment] {
        environment.InitProduction();
        return utils::ReadScannerClients(environment.InstallPath());
    });
    threading::ContinueOn(
        std::move(read), this,
        [this](const std::vector<utils::ScannerClientFolder>& clients) { OnScannerClientsRead(clients); },
        [this](std::exception_ptr error) {
            _logger->Error("Reading the scanner clients failed: {Error}", threading::ExceptionText(error));
            EndLoad();
        });
}

void YellowPointViewModel::OnScannerClientsRead(const std::vector<utils::ScannerClientFolder>& clients) {
    if (!clients.empty()) {
        _scannerClientList->Clear();
        for (const auto& client : clients) {
            _scannerClientList->Append({QString::fromStdString(client.Version), QString::fromStdString(client.Folder)});
        }
    }
    EndLoad();
}

void YellowPointViewModel::EndLoad() {
    _isLoaded = true;
    emit ScannerClientInfoLoaded();
}

// The file work on the pool -> the toast (UI).
QFuture<void> YellowPointViewModel::RunSwitch(bool on) {
    const std::string folder = _selectedClient ? _selectedClient->Folder.toStdString() : std::string();
    auto switched = threading::RunAsync(
        [folder, on, write = _environment.WriteIniValue] { return utils::SwitchYellowPoint(folder, on, write); });
    return threading::Then(
        switched, this, [this, on](utils::YellowPointSwitchOutcome outcome) { OnSwitched(on, outcome); },
        [this, on](std::exception_ptr error) {
            _logger->Error("Switching the yellow point failed: {Error}", threading::ExceptionText(error));
            Toast(on ? kCannotSwitchOn : kCannotSwitchOff);
        });
}

void YellowPointViewModel::OnSwitched(bool on, utils::YellowPointSwitchOutcome outcome) {
    if (outcome == utils::YellowPointSwitchOutcome::Switched) {
        Toast(on ? kSwitchedOn : kSwitchedOff);
    } else {
        Toast(on ? kCannotSwitchOn : kCannotSwitchOff);
    }
}

void YellowPointViewModel::Toast(const QString& message) {
    if (!_notificationManager) {
        return;
    }
    notifications::Notification toast;
    toast.Message = message;
    toast.Type = notifications::NotificationType::Information;
    toast.Expiration = std::chrono::seconds(5);
    _notificationManager->Show(toast);
}

} // namespace velquist::viewmodels
