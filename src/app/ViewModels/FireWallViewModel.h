#pragma once
#include <memory>
#include <optional>

#include <QFuture>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ViewModels/AsyncRelayCommand.h"
#include "ViewModels/ViewModelBase.h"
#include "velquist/core/Services/FirewallProbes.h"
#include "velquist/core/Services/Logging.h"

namespace velquist::viewmodels {

// The firewall page: whether the firewall is on for all three profiles, and
// one toggle that switches all of them. The probes and the set commands are
// child processes run on the worker pool; every property changes on the UI
// thread.
class FireWallViewModel : public velquist::viewmodels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models come from the service container.")
    Q_PROPERTY(bool IsFirewallEnabled READ IsFirewallEnabled NOTIFY IsFirewallEnabledChanged FINAL)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged FINAL)
    Q_PROPERTY(velquist::viewmodels::AsyncRelayCommand* ToggleFirewallCommand READ ToggleFirewallCommand CONSTANT FINAL)
public:
    // Starts the first read of the state; it does not wait for it.
    explicit FireWallViewModel(std::shared_ptr<logging::Logger> logger,
                               services::FirewallPrograms programs = services::FirewallPrograms::Default(),
                               QObject* parent = nullptr);

    bool IsFirewallEnabled() const { return _isFirewallEnabled; }
    bool IsLoading() const { return _isLoading; }

    // Runs ToggleFirewallAsync; it refuses a second click while a switch and
    // the read after it run.
    AsyncRelayCommand* ToggleFirewallCommand() const { return _toggleFirewallCommand; }

    // Reads the state and shows it; returns at once when a read already runs.
    // Completes on the UI thread once the page shows the result.
    QFuture<void> RefreshStatusAsync();

    QFuture<bool> CheckFirewallEnabledAsync(const QString& profile = QStringLiteral("All"));
    QFuture<std::optional<bool>> CheckFirewallPowerShellAsync(const QString& profile = QStringLiteral("All"));
    QFuture<std::optional<bool>> CheckFirewallNetshAsync(const QString& profile = QStringLiteral("All"));
    QFuture<void> SetFirewallAsync(bool enable);
    QFuture<bool> ExecuteCommandAsync(const QString& fileName, const QString& arguments);

    // Completes once the read that the constructor started has ended.
    QFuture<void> InitialRefresh() const { return _initialRefresh; }

signals:
    void IsFirewallEnabledChanged();
    void IsLoadingChanged();

private:
    // Sets the opposite of the last read state, then reads it again; completes
    // on the UI thread once the page shows what that read found. Only the
    // command runs it: the command refuses a second run while one runs.
    QFuture<void> ToggleFirewallAsync();
    void SetIsFirewallEnabled(bool value);
    void SetIsLoading(bool value);

    std::shared_ptr<logging::Logger> _logger;
    std::shared_ptr<const services::FirewallProbes> _probes;
    bool _isFirewallEnabled = false;
    bool _isLoading = false;
    AsyncRelayCommand* _toggleFirewallCommand;
    QFuture<void> _initialRefresh;
};

} // namespace velquist::viewmodels
