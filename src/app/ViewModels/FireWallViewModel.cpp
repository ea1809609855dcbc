#include "ViewModels/FireWallViewModel.h"

#include <exception>
#include <string>
#include <utility>

#include <QPromise>

#include "Threading/Background.h"

namespace velquist::viewmodels {

namespace {

QFuture<void> Finished() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace

FireWallViewModel::FireWallViewModel(std::shared_ptr<logging::Logger> logger, services::FirewallPrograms programs,
                                     QObject* parent)
    : ViewModelBase(parent), _logger(std::move(logger)) {
    if (!_logger) _logger = logging::GetLogger("FireWallViewModel");
    _probes = std::make_shared<const services::FirewallProbes>(_logger, std::move(programs));
    _initialRefresh = RefreshStatusAsync();
}

void FireWallViewModel::SetIsFirewallEnabled(bool value) {
    SetProperty(_isFirewallEnabled, value, "IsFirewallEnabled", &FireWallViewModel::IsFirewallEnabledChanged);
}

void FireWallViewModel::SetIsLoading(bool value) {
    SetProperty(_isLoading, value, "IsLoading", &FireWallViewModel::IsLoadingChanged);
}

void FireWallViewModel::SetIsToggling(bool value) {
    if (_isToggling == value) return;
    _isToggling = value;
    emit ToggleFirewallCommandCanExecuteChanged();
}

QFuture<void> FireWallViewModel::RefreshStatusAsync() {
    if (_isLoading) return Finished();
    SetIsLoading(true);

    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> finished = done->future();
    QFuture<bool> read;
    try {
        read = CheckFirewallEnabledAsync(QStringLiteral("All"));
    } catch (const std::exception& e) {
        _logger->Error(e, "RefreshStatusAsync");
        SetIsLoading(false);
        done->finish();
        return finished;
    }
    threading::ContinueOn(
        read, this,
        [this, done](bool enabled) {
            SetIsFirewallEnabled(enabled);
            SetIsLoading(false);
            done->finish();
        },
        [this, done](std::exception_ptr error) {
            // The toggle keeps what the last read found.
            _logger->Error("RefreshStatusAsync: {Error}", threading::ExceptionText(error));
            SetIsLoading(false);
            done->finish();
        });
    return finished;
}

void FireWallViewModel::ToggleFirewallCommand() {
    if (_isToggling) return;
    ToggleFirewallAsync();
}

QFuture<void> FireWallViewModel::ToggleFirewallAsync() {
    if (_isToggling) return Finished();
    SetIsToggling(true);

    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> finished = done->future();
    auto end = [this, done] {
        SetIsToggling(false);
        done->finish();
    };
    auto onError = [this, end](std::exception_ptr error) {
        _logger->Error("ToggleFirewallAsync: {Error}", threading::ExceptionText(error));
        end();
    };
    QFuture<void> set;
    try {
        set = SetFirewallAsync(!_isFirewallEnabled);
    } catch (...) {
        onError(std::current_exception());
        return finished;
    }
    threading::ContinueOn(
        set, this,
        [this, end, onError] {
            try {
                threading::ContinueOn(RefreshStatusAsync(), this, end, onError);
            } catch (...) {
                onError(std::current_exception());
            }
        },
        onError);
    return finished;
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
