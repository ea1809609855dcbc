#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Models/ScannerClientInfo.h"
#include "Models/ScannerClientListModel.h"
#include "ViewModels/ViewModelBase.h"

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
// switch does its file work on a worker and reports with a toast on the UI
// thread. Its texts are fixed Chinese texts, not keys.
class YellowPointViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(velquist::models::ScannerClientListModel* ScannerClientList READ ScannerClientList CONSTANT)
    // The chosen client's place in ScannerClientList, -1 for none; the views
    // choose through it.
    Q_PROPERTY(
        int SelectedClientIndex READ SelectedClientIndex WRITE SetSelectedClientIndex NOTIFY SelectedClientChanged)
    Q_PROPERTY(bool IsBtnEnabled READ IsBtnEnabled NOTIFY IsBtnEnabledChanged)
public:
    static constexpr std::array<std::string_view, 2> YellowPointIniFileNames{"VAVidedi3VParticleCN.ini",
                                                                             "VAVidedi3VParticle.ini"};
    static constexpr std::string_view DebugSection = "VAVidedi3V_DEBUG";
    static constexpr std::string_view PairDebugKey = "enable_pair_debug";
    // Written, as UTF-8 without a byte-order mark, into an INI file that is
    // missing when the output is switched on.
    static constexpr std::string_view NewIniFileText =
        "\n[VAVidedi3V_LOG]\r\nlevel = DEBUG\r\n[VAVidedi3V_DEBUG]\r\nenable_pair_debug = 1\r\n";
    static constexpr std::string_view ExecutableName = "VIVivozud.exe";

    // Writes one key of a section in an INI file; false on failure.
    using IniWriter = std::function<bool(const std::string& file, const std::string& section, const std::string& key,
                                         const std::string& value)>;

    // What the page reads and writes outside itself; tests put in their own.
    // Every member is called on a worker thread.
    struct Environment {
        std::function<void()> InitProduction;
        std::function<std::string()> InstallPath;
        IniWriter WriteIniValue;
        static Environment Default();
    };

    enum class SwitchOutcome { Switched, PathNotFound };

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
    // Whether a switch is doing its file work; a command given meanwhile is
    // passed over.
    bool IsSwitching() const { return _isSwitching; }

    Q_INVOKABLE void EnableYellowCommand();
    Q_INVOKABLE void DisableYellowCommand();

    // The blocking parts, run on a worker.
    // The direct sub-folders of installPath that hold the scanner's executable,
    // newest executable first (creation time; its modification time on Linux).
    static QList<models::ScannerClientInfo> ReadScannerClients(const QString& installPath);
    // Sets the key in both INI files of folder to "1" (on) or "0" (off); on
    // creates a missing file, off leaves it missing. Stops at the first file
    // that cannot be written or created.
    static SwitchOutcome SwitchYellowPoint(const QString& folder, bool on, const IniWriter& writeIniValue);
    // The design's join: no separator is added after one that is already there.
    static QString JoinPath(const QString& folder, const QString& name);

signals:
    void SelectedClientChanged();
    void IsBtnEnabledChanged();
    // The client list has been read.
    void ScannerClientInfoLoaded();
    // A switch has ended and its toast is shown.
    void SwitchFinished();

private:
    void LoadScannerClientInfo();
    void OnEnableYellow();
    void OnDisableYellow();
    void RunSwitch(bool on);
    void Toast(const QString& message);

    std::shared_ptr<notifications::NotificationManager> _notificationManager;
    Environment _environment;
    std::shared_ptr<logging::Logger> _logger;
    models::ScannerClientListModel* _scannerClientList;
    std::optional<models::ScannerClientInfo> _selectedClient;
    bool _isBtnEnabled = false;
    bool _isLoaded = false;
    bool _isSwitching = false;
};

} // namespace velquist::viewmodels
