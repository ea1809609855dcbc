#include "ViewModels/FireWallViewModel.h"

#include <exception>
#include <string>
#include <utility>

#include "Threading/Background.h"

namespace velquist::viewmodels {

FireWallViewModel::FireWallViewModel(std::shared_ptr<logging::Logger> logger, services::FirewallPrograms programs,
                                     QObject* parent)
    : ViewModelBase(parent), _logger(std::move(logger)) {
    if (!_logger) _logger = logging::GetLogger("FireWallViewModel");
    _probes = std::make_shared<const services::FirewallProbes>(_logger, std::move(programs));
    _toggleFirewallCommand = new AsyncRelayCommand(
        _logger, QStringLiteral("ToggleFirewallCommand"), [this](const QVariant&) { return ToggleFirewallAsync(); }, {},
        this);
    _initialRefresh = RefreshStatusAsync();
}

void FireWallViewModel::SetIsFirewallEnabled(bool value) {
    SetProperty(_isFirewallEnabled, value, "IsFirewallEnabled", &FireWallViewModel::IsFirewallEnabledChanged);
}

void FireWallViewModel::SetIsLoading(bool value) {
    SetProperty(_isLoading, value, "IsLoading", &FireWallViewModel::IsLoadingChanged);
}

QFuture<void> FireWallViewModel::RefreshStatusAsync() {
    if (_isLoading) return threading::Finished();
    SetIsLoading(true);
    QFuture<bool> read;
    try {
        read = CheckFirewallEnabledAsync(QStringLiteral("All"));
    } catch (const std::exception& e) {
        _logger->Error(e, "RefreshStatusAsync");
        SetIsLoading(false);
        return threading::Finished();
    }
    return threading::Then(
        read, this,
        [this](bool enabled) {
            SetIsFirewallEnabled(enabled);
            SetIsLoading(false);
        },
        [this](std::exception_ptr error) {
            // The toggle keeps what the last read found.
            _logger->Error("RefreshStatusAsync: {Error}", threading::ExceptionText(error));
            SetIsLoading(false);
        });
}

// The switch on the pool -> the read that follows it.
QFuture<void> FireWallViewModel::ToggleFirewallAsync() {
    return threading::Then(
        SetFirewallAsync(!_isFirewallEnabled), this, [this] { return RefreshStatusAsync(); },
        [this](std::exception_ptr error) {
            _logger->Error("ToggleFirewallAsync: {Error}", threading::ExceptionText(error));
        });
}

QFuture<bool> FireWallViewModel::CheckFirewallEnabledAsync(const QString& profile) {
    return threading::RunAsync(
        [probes = _probes, profile = profile.toStdString()] { return probes->CheckFirewallEnabled(profile); });
}

QFuture<std::optional<bool>> FireWallViewModel::CheckFirewallPowerShellAsync(const QString& profile) {
    return threading::RunAsync(
        [probes = _probes, profile = profile.toStdString()] { return probes->CheckFirewallPowerShell(profile); });
}

QFuture<std::optional<bool>> FireWallViewModel::CheckFirewallNetshAsync(const QString& profile) {
    return threading::RunAsync(
        [probes = _probes, profile = profile.toStdString()] { return probes->CheckFirewallNetsh(profile); });
}

QFuture<void> FireWallViewModel::SetFirewallAsync(bool enable) {
    return threading::RunAsync([probes = _probes, enable] { probes->SetFirewall(enable); });
}

QFuture<bool> FireWallViewModel::ExecuteCommandAsync(const QString& fileName, const QString& arguments) {
    return threading::RunAsync(
        [probes = _probes, fileName = fileName.toStdString(), arguments = arguments.toStdString()] {
            return probes->ExecuteCommand(fileName, arguments);
        });
}

} // namespace velquist::viewmodels
