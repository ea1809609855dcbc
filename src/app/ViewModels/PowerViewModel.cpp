#include "ViewModels/PowerViewModel.h"

#include <cmath>
#include <exception>
#include <utility>

#include "Models/Hardware/HardwareInfoMapper.h"
#include "Threading/Background.h"
#include "i18n/Localization.h"

namespace velquist::viewmodels {

using models::hardware::HardwareInfoMapper;
using models::hardware::HardwareInfoSnapshot;

PowerViewModel::PowerViewModel(std::shared_ptr<logging::Logger> logger,
                               std::shared_ptr<services::PowerPlanService> powerPlanService,
                               std::shared_ptr<services::VirtualMemoryService> virtualMemoryService)
    : _logger(logger ? std::move(logger) : logging::GetLogger("PowerViewModel")),
      _powerOptions(std::make_shared<const services::PowerOptions>(_logger, std::move(powerPlanService),
                                                                   std::move(virtualMemoryService))),
      _applyQueue(this),
      _oneClickOptimizationCommand(MakeCommand("One-click optimisation", &PowerViewModel::OneClickOptimization)),
      _powerPlanHighPerformanceClickCommand(
          MakeCommand("Switching the power scheme", &PowerViewModel::OnPowerPlanHighPerformanceClick)),
      _disableSleepModeClickCommand(MakeCommand("Switching sleep", &PowerViewModel::OnDisableSleepModeClick)),
      _disableHiberbootClickCommand(MakeCommand("Switching Fast Startup", &PowerViewModel::OnDisableHiberbootClick)),
      _disableGpuHwSchModeClickCommand(
          MakeCommand("Switching GPU scheduling", &PowerViewModel::OnDisableGpuHwSchModeClick)),
      _virtualMemorySetClickCommand(MakeCommand("Switching the page file", &PowerViewModel::OnVirtualMemorySetClick)) {
    _startupRead = threading::Then(
        HardwareInfoMapper::WhenLoaded(HardwareInfoSnapshot::Stage::HardwareInfo), this,
        [this](const HardwareInfoMapper::SnapshotPtr& snapshot) {
            std::vector<hardware::Memory> modules;
            if (auto data = snapshot->HardwareData(); data && data->MemoryList) modules = *data->MemoryList;
            return ReadAtStartup(modules);
        },
        [this](std::exception_ptr error) { OnStartupReadFailed(error); });
}

RelayCommand* PowerViewModel::MakeCommand(const char* name, QFuture<void> (PowerViewModel::*operation)()) {
    // The operation's future is the queue's: its failures are logged there.
    return new RelayCommand(
        _logger, QString::fromLatin1(name), [this, operation](const QVariant&) { (this->*operation)(); }, {}, this);
}

void PowerViewModel::SetIsLoading(bool value) {
    SetProperty(_isLoading, value, "IsLoading", &PowerViewModel::IsLoadingChanged);
}

void PowerViewModel::SetPowerPlanHighPerformance(bool value) {
    SetProperty(_powerPlanHighPerformance, value, "PowerPlanHighPerformance",
                &PowerViewModel::PowerPlanHighPerformanceChanged);
}

void PowerViewModel::SetDisableSleepMode(bool value) {
    SetProperty(_disableSleepMode, value, "DisableSleepMode", &PowerViewModel::DisableSleepModeChanged);
}

void PowerViewModel::SetDisableHiberboot(bool value) {
    SetProperty(_disableHiberboot, value, "DisableHiberboot", &PowerViewModel::DisableHiberbootChanged);
}

void PowerViewModel::SetDisableGpuHwSchMode(bool value) {
    SetProperty(_disableGpuHwSchMode, value, "DisableGpuHwSchMode", &PowerViewModel::DisableGpuHwSchModeChanged);
}

void PowerViewModel::SetRecommendVirtualMemoryInitialSize(double value) {
    if (std::isnan(value) && std::isnan(_recommendVirtualMemoryInitialSize)) return;
    SetProperty(_recommendVirtualMemoryInitialSize, value, "RecommendVirtualMemoryInitialSize",
                &PowerViewModel::RecommendVirtualMemoryInitialSizeChanged);
}

void PowerViewModel::SetRecommendVirtualMemoryMaximumSize(double value) {
    if (std::isnan(value) && std::isnan(_recommendVirtualMemoryMaximumSize)) return;
    SetProperty(_recommendVirtualMemoryMaximumSize, value, "RecommendVirtualMemoryMaximumSize",
                &PowerViewModel::RecommendVirtualMemoryMaximumSizeChanged);
}

void PowerViewModel::SetVirtualMemorySet(bool value) {
    SetProperty(_virtualMemorySet, value, "VirtualMemorySet", &PowerViewModel::VirtualMemorySetChanged);
}

bool PowerViewModel::SetSizeFromText(const QString& text, void (PowerViewModel::*setter)(double)) {
    const std::optional<double> size = ReadSizeText(text, i18n::UiLocale());
    if (!size) return false;
    (this->*setter)(*size);
    return true;
}

bool PowerViewModel::SetRecommendVirtualMemoryInitialSizeText(const QString& text) {
    return SetSizeFromText(text, &PowerViewModel::SetRecommendVirtualMemoryInitialSize);
}

bool PowerViewModel::SetRecommendVirtualMemoryMaximumSizeText(const QString& text) {
    return SetSizeFromText(text, &PowerViewModel::SetRecommendVirtualMemoryMaximumSize);
}

std::optional<double> PowerViewModel::ReadSizeText(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double size = locale.toDouble(text.trimmed(), &ok);
    // A page file has no negative or endless size, and none the registry cannot hold.
    if (!ok || !std::isfinite(size) || size < 0 || size > MaximumSizeMegabytes) return std::nullopt;
    return size;
}

QString PowerViewModel::SizeText(double size, int) { return SizeText(size, i18n::UiLocale()); }

QString PowerViewModel::SizeText(double size, QLocale locale) {
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (!std::isfinite(size)) return locale.toString(size);
    // Two decimals at most, written as the shortest text that reads back as
    // the rounded number (beyond 1e15 a double has no hundredths to round).
    double shown = std::abs(size) < 1e15 ? std::round(size * 100) / 100 : size;
    if (shown == 0) shown = 0; // no "-0"
    return locale.toString(shown, 'f', QLocale::FloatingPointShortest);
}

QFuture<void> PowerViewModel::ReadAtStartup(const std::vector<hardware::Memory>& modules) {
    auto read = threading::RunAsync([options = _powerOptions, modules] { return options->ReadAtStartup(modules); });
    return threading::Then(
        read, this, [this](const services::PowerStartupState& state) { ShowStartup(state); },
        [this](std::exception_ptr error) { OnStartupReadFailed(error); });
}

void PowerViewModel::OnStartupReadFailed(std::exception_ptr error) {
    _logger->Error("The power page's start-up read failed: {Error}", threading::ExceptionText(error));
    SetIsLoading(false);
}

void PowerViewModel::ShowStartup(const services::PowerStartupState& read) {
    SetRecommendVirtualMemoryInitialSize(read.Sizes.first);
    SetRecommendVirtualMemoryMaximumSize(read.Sizes.second);
    Show(read.State);
    SetIsLoading(false);
}

void PowerViewModel::Show(const services::PowerOptionsState& state) {
    if (state.PowerPlanHighPerformance) SetPowerPlanHighPerformance(*state.PowerPlanHighPerformance);
    if (state.DisableSleepMode) SetDisableSleepMode(*state.DisableSleepMode);
    if (state.DisableHiberboot) SetDisableHiberboot(*state.DisableHiberboot);
    if (state.DisableGpuHwSchMode) SetDisableGpuHwSchMode(*state.DisableGpuHwSchMode);
    if (state.VirtualMemorySet) SetVirtualMemorySet(*state.VirtualMemorySet);
}

PowerViewModel::Request PowerViewModel::MakeRequest(Option which) const {
    Request request{which, false, _recommendVirtualMemoryInitialSize, _recommendVirtualMemoryMaximumSize};
    switch (which) {
    case Option::HighPerformance:
        request.Flag = _powerPlanHighPerformance;
        break;
    case Option::Sleep:
        request.Flag = _disableSleepMode;
        break;
    case Option::Hiberboot:
        request.Flag = _disableHiberboot;
        break;
    case Option::GpuScheduling:
        request.Flag = _disableGpuHwSchMode;
        break;
    case Option::VirtualMemory:
        request.Flag = _virtualMemorySet;
        break;
    }
    return request;
}

QFuture<void> PowerViewModel::Enqueue(std::vector<Request> applies, std::vector<Request> readBacks) {
    return _applyQueue.Add(
        [this, applies = std::move(applies), readBacks = std::move(readBacks)] { return RunJob(applies, readBacks); });
}

QFuture<void> PowerViewModel::RunJob(const std::vector<Request>& applies, const std::vector<Request>& readBacks) {
    auto work = threading::RunAsync(
        [options = _powerOptions, applies, readBacks] { return options->ApplyAndReadBack(applies, readBacks); });
    return threading::Then(
        work, this, [this](const services::PowerOptionsState& state) { Show(state); },
        [this](std::exception_ptr error) {
            _logger->Error("Applying the power options failed: {Error}", threading::ExceptionText(error));
        });
}

QFuture<void> PowerViewModel::Apply(const Request& request) { return Enqueue({request}, {request}); }

QFuture<void> PowerViewModel::OnPowerPlanHighPerformanceClick() { return Apply(MakeRequest(Option::HighPerformance)); }

QFuture<void> PowerViewModel::OnDisableSleepModeClick() { return Apply(MakeRequest(Option::Sleep)); }

QFuture<void> PowerViewModel::OnDisableHiberbootClick() { return Apply(MakeRequest(Option::Hiberboot)); }

QFuture<void> PowerViewModel::OnDisableGpuHwSchModeClick() { return Apply(MakeRequest(Option::GpuScheduling)); }

QFuture<void> PowerViewModel::OnVirtualMemorySetClick() { return Apply(MakeRequest(Option::VirtualMemory)); }

QFuture<void> PowerViewModel::OneClickOptimization() {
    std::vector<Request> requests;
    auto take = [&](bool current, void (PowerViewModel::*setter)(bool), Option which) {
        if (current) return;
        (this->*setter)(true);
        requests.push_back(MakeRequest(which));
    };
    take(_powerPlanHighPerformance, &PowerViewModel::SetPowerPlanHighPerformance, Option::HighPerformance);
    take(_disableSleepMode, &PowerViewModel::SetDisableSleepMode, Option::Sleep);
    take(_disableHiberboot, &PowerViewModel::SetDisableHiberboot, Option::Hiberboot);
    take(_disableGpuHwSchMode, &PowerViewModel::SetDisableGpuHwSchMode, Option::GpuScheduling);
    take(_virtualMemorySet, &PowerViewModel::SetVirtualMemorySet, Option::VirtualMemory);
    // Every option is read back afterwards, applied or not.
    std::vector<Request> readBacks;
    for (Option which :
         {Option::HighPerformance, Option::Sleep, Option::Hiberboot, Option::GpuScheduling, Option::VirtualMemory})
        readBacks.push_back(MakeRequest(which));
    return Enqueue(std::move(requests), std::move(readBacks));
}

} // namespace velquist::viewmodels
