#include "ViewModels/YellowPointViewModel.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem> // the notification manager needs it whole

#include "Notifications/NotificationManager.h"
#include "Threading/Background.h"
#include "Threading/CommandGuard.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Utils/IniHelper.h"
#include "velquist/core/Utils/Production.h"

namespace velquist::viewmodels {

namespace {

const QString kSwitchedOn = QStringLiteral("已开启黄点");
const QString kSwitchedOff = QStringLiteral("已关闭黄点");
const QString kCannotSwitchOn = QStringLiteral("找不到路径，无法开启");
const QString kCannotSwitchOff = QStringLiteral("找不到路径，无法关闭");

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// When the scanner's executable came to be: its creation time on Windows; the
// Linux stand-in takes the modification time, which tests can set.
QDateTime ExecutableTime(const QFileInfo& executable) {
#ifdef Q_OS_WIN
    return executable.birthTime();
#else
    return executable.lastModified();
#endif
}

// Creates a missing INI file with the text of a switched-on file. A file that
// appeared meanwhile, or a name that is taken by anything else, is not
// overwritten: that counts as a failure.
bool CreateIniFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return false;
    }
    const std::string_view text = YellowPointViewModel::NewIniFileText;
    const bool written =
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove(); // a half-written file would count as present next time
        return false;
    }
    return true;
}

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

void YellowPointViewModel::EnableYellowCommand() {
    threading::Guarded(_logger, "EnableYellowCommand", [this] { OnEnableYellow(); });
}

void YellowPointViewModel::DisableYellowCommand() {
    threading::Guarded(_logger, "DisableYellowCommand", [this] { OnDisableYellow(); });
}

void YellowPointViewModel::OnEnableYellow() { RunSwitch(true); }

void YellowPointViewModel::OnDisableYellow() { RunSwitch(false); }

void YellowPointViewModel::LoadScannerClientInfo() {
    auto future = threading::RunAsync([environment = _environment] {
        environment.InitProduction();
        return ReadScannerClients(QString::fromStdString(environment.InstallPath()));
    });
    auto finish = [this] {
        _isLoaded = true;
        emit ScannerClientInfoLoaded();
    };
    threading::ContinueOn(
        std::move(future), this,
        [this, finish](const QList<models::ScannerClientInfo>& clients) {
            if (!clients.isEmpty()) {
                _scannerClientList->Clear();
                for (const auto& client : clients) {
                    _scannerClientList->Append(client);
                }
            }
            finish();
        },
        [this, finish](std::exception_ptr error) {
            _logger->Error("Reading the scanner clients failed: {Error}", threading::ExceptionText(error));
            finish();
        });
}

void YellowPointViewModel::RunSwitch(bool on) {
    if (_isSwitching) {
        return;
    }
    const QString folder = _selectedClient ? _selectedClient->Folder : QString();
    const QString failure = on ? kCannotSwitchOn : kCannotSwitchOff;
    _isSwitching = true;
    auto future = threading::RunAsync(
        [folder, on, write = _environment.WriteIniValue] { return SwitchYellowPoint(folder, on, write); });
    threading::ContinueOn(
        std::move(future), this,
        [this, on, failure](SwitchOutcome outcome) {
            _isSwitching = false;
            Toast(outcome == SwitchOutcome::Switched ? (on ? kSwitchedOn : kSwitchedOff) : failure);
            emit SwitchFinished();
        },
        [this, failure](std::exception_ptr error) {
            _isSwitching = false;
            _logger->Error("Switching the yellow point failed: {Error}", threading::ExceptionText(error));
            Toast(failure);
            emit SwitchFinished();
        });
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

QString YellowPointViewModel::JoinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty()) {
        return name;
    }
    const QChar last = folder.back();
    const bool windows = QDir::separator() == QLatin1Char('\\');
    const bool endsInSeparator =
        last == QLatin1Char('/') || last == QDir::separator() || (windows && last == QLatin1Char(':'));
    return endsInSeparator ? folder + name : folder + QDir::separator() + name;
}

QList<models::ScannerClientInfo> YellowPointViewModel::ReadScannerClients(const QString& installPath) {
    if (installPath.trimmed().isEmpty()) {
        return {};
    }
    struct Noted {
        QString Name;
        QDateTime Time;
    };
    std::vector<Noted> noted;
    // In the order the file system lists them; a folder that does not exist
    // or cannot be listed lists nothing.
    const QDir install(installPath);
    const auto folders =
        install.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& folder : folders) {
        const QFileInfo executable(JoinPath(JoinPath(installPath, folder.fileName()), Text(ExecutableName)));
        if (executable.isFile()) {
            noted.push_back({folder.fileName(), ExecutableTime(executable)});
        }
    }
    std::stable_sort(noted.begin(), noted.end(), [](const Noted& a, const Noted& b) { return a.Time > b.Time; });
    QList<models::ScannerClientInfo> clients;
    clients.reserve(static_cast<qsizetype>(noted.size()));
    for (const auto& client : noted) {
        clients.append({client.Name, JoinPath(installPath, client.Name)});
    }
    return clients;
}

YellowPointViewModel::SwitchOutcome YellowPointViewModel::SwitchYellowPoint(const QString& folder, bool on,
                                                                            const IniWriter& writeIniValue) {
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir()) {
        return SwitchOutcome::PathNotFound;
    }
    const std::string value = on ? "1" : "0";
    for (const std::string_view name : YellowPointIniFileNames) {
        const QString path = JoinPath(folder, Text(name));
        if (QFileInfo(path).isFile()) {
            if (!writeIniValue(path.toStdString(), std::string(DebugSection), std::string(PairDebugKey), value)) {
                return SwitchOutcome::PathNotFound;
            }
        } else if (on && !CreateIniFile(path)) {
            return SwitchOutcome::PathNotFound;
        }
    }
    return SwitchOutcome::Switched;
}

} // namespace velquist::viewmodels
