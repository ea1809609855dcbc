#include "ViewModels/PowerViewModel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include <QPromise>

#include "Models/Hardware/HardwareInfoMapper.h"
#include "Threading/Background.h"
#include "Threading/CommandGuard.h"
#include "i18n/Localization.h"
#include "velquist/platform/Registry.h"

namespace velquist::viewmodels {

namespace {

using models::hardware::HardwareInfoMapper;
using platform::RegistryHive;
using platform::RegistryKey;
using platform::RegistryValue;
using platform::RegistryValueKind;
using platform::RegistryView;
using services::PowerPlanService;
using threading::Pause;

// Math.Round(value, 1) with halves to the even digit.
double RoundToOneDecimal(double value) { return std::nearbyint(value * 10.0) / 10.0; }

std::optional<std::int32_t> ReadDword(const char* key, const char* value) {
    auto opened = RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64, key, false);
    if (!opened) return std::nullopt;
    const auto stored = opened->GetValue(value);
    if (!stored || stored->Kind != RegistryValueKind::DWord) return std::nullopt;
    return std::get<std::int32_t>(stored->Data);
}

// Writes into an existing key only; a missing key is passed over.
void WriteDwordIfKeyExists(const char* key, const char* value, std::int32_t data) {
    auto opened = RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64, key, true);
    if (!opened) return;
    opened->SetValue(value, RegistryValue{RegistryValueKind::DWord, data});
}

} // namespace

struct PowerViewModel::Workers {
    std::shared_ptr<logging::Logger> Logger;
    std::shared_ptr<PowerPlanService> Power;
    std::shared_ptr<services::VirtualMemoryService> VirtualMemory;

    void Apply(const Request& request) const {
        switch (request.Which) {
        case Option::HighPerformance:
            try {
                Power->SetPowerScheme(request.Flag ? PowerPlanService::GUID_HIGH_PERFORMANCE
                                                   : PowerPlanService::GUID_BALANCED);
            } catch (const std::exception& e) {
                Logger->Error(e, "Switching the power scheme failed");
            }
            break;
        case Option::Sleep:
            try {
                Power->SetPowerValue(PowerPlanService::GUID_SLEEP_SUBGROUP, PowerPlanService::GUID_STANDBY_IDLE,
                                     request.Flag ? 0u : DefaultStandbyIdleSeconds);
            } catch (const std::exception& e) {
                Logger->Error(e, "Setting the sleep timeout failed");
            }
            break;
        case Option::Hiberboot:
            if (!SetHiberbootEnabled(request.Flag)) Logger->Error("Writing the Fast Startup setting failed");
            break;
        case Option::GpuScheduling:
            if (!SetGpuHwSchMode(request.Flag)) Logger->Error("Writing the GPU scheduling setting failed");
            break;
        case Option::VirtualMemory:
            // The service logs its own failures.
            if (request.Flag)
                VirtualMemory->SettingVirtualMemory(request.InitialSize, request.MaximumSize);
            else
                VirtualMemory->SettingVirtualMemory();
            break;
        }
    }

    // What the system holds now; a read that fails shows the option as off.
    bool ReadBack(const Request& request) const {
        switch (request.Which) {
        case Option::HighPerformance:
            try {
                return Power->GetActivePowerScheme() == PowerPlanService::GUID_HIGH_PERFORMANCE;
            } catch (const std::exception& e) {
                Logger->Error(e, "Reading the power scheme failed");
                return false;
            }
        case Option::Sleep:
            try {
                return Power->GetPowerValue(PowerPlanService::GUID_SLEEP_SUBGROUP,
                                            PowerPlanService::GUID_STANDBY_IDLE) == 0;
            } catch (const std::exception& e) {
                Logger->Error(e, "Reading the sleep timeout failed");
                return false;
            }
        case Option::Hiberboot:
            return !IsHiberbootEnabled();
        case Option::GpuScheduling:
            return !IsGpuHwSchModeEnabled();
        case Option::VirtualMemory:
            return VirtualMemory->CheckVirtualMemorySetting(request.InitialSize, request.MaximumSize);
        }
        return false;
    }

    StartupResult ReadAtStartup(std::stop_token stop, std::chrono::milliseconds interval) const {
        StartupResult result;
        const std::stop_token shutdown = threading::ShutdownToken();
        HardwareInfoMapper::SnapshotPtr snapshot;
        while (!stop.stop_requested() && !shutdown.stop_requested()) {
            snapshot = HardwareInfoMapper::CurrentSnapshot();
            if (snapshot && snapshot->IsHardwareInfoLoaded()) break;
            snapshot.reset();
            Pause(interval, stop, shutdown);
        }
        if (!snapshot) return result;

        std::vector<hardware::Memory> modules;
        if (auto data = snapshot->HardwareData(); data && data->MemoryList) modules = *data->MemoryList;
        const auto sizes = RecommendedSizes(modules);
        result.Sizes = sizes;

        PowerOptionsState& state = result.State;
        try {
            state.PowerPlanHighPerformance = Power->GetActivePowerScheme() == PowerPlanService::GUID_HIGH_PERFORMANCE;
            state.DisableSleepMode =
                Power->GetPowerValue(PowerPlanService::GUID_SLEEP_SUBGROUP, PowerPlanService::GUID_STANDBY_IDLE) == 0;
            state.DisableHiberboot = !IsHiberbootEnabled();
            state.DisableGpuHwSchMode = !IsGpuHwSchModeEnabled();
            state.VirtualMemorySet = VirtualMemory->CheckVirtualMemorySetting(sizes.first, sizes.second);
        } catch (const std::exception& e) {
            Logger->Error(e, "Reading the power settings failed");
        }
        return result;
    }
};

struct PowerViewModel::Job {
    std::vector<Request> Applies;
    std::vector<Request> ReadBacks;
    QPromise<void> Done;
};

double PowerViewModel::InstalledMemoryGigabytes(const std::vector<hardware::Memory>& modules) {
    double sum = 0;
    for (const auto& module : modules) sum += static_cast<double>(module.Capacity);
    return RoundToOneDecimal(sum / 1024 / 1024 / 1024);
}

std::pair<double, double> PowerViewModel::RecommendedSizes(const std::vector<hardware::Memory>& modules) {
    const double gigabytes = InstalledMemoryGigabytes(modules);
    const double megabytes = gigabytes * 1024;
    if (gigabytes < 32) return {megabytes * 1.5, megabytes * 2.5};
    return {megabytes, megabytes};
}

PowerViewModel::PowerViewModel(std::shared_ptr<logging::Logger> logger,
                               std::shared_ptr<services::PowerPlanService> powerPlanService,
                               std::shared_ptr<services::VirtualMemoryService> virtualMemoryService,
                               PowerViewModelOptions options)
    : _options(options) {
    if (!logger) logger = logging::GetLogger("PowerViewModel");
    _workers = std::make_shared<const Workers>(
        Workers{std::move(logger), std::move(powerPlanService), std::move(virtualMemoryService)});
    StartStartupRead();
}

PowerViewModel::~PowerViewModel() { _startupStop.request_stop(); }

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

void PowerViewModel::StartStartupRead() {
    auto workers = _workers;
    const std::stop_token stop = _startupStop.get_token();
    const std::chrono::milliseconds interval = _options.SnapshotPollInterval;
    auto read = threading::RunAsync([workers, stop, interval] { return workers->ReadAtStartup(stop, interval); });
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    _startupRead = promise->future();
    auto logger = _workers->Logger;
    threading::ContinueOn(
        read, this,
        [this, promise](const StartupResult& result) {
            if (!result.Sizes) return; // stopped before the inventory was in
            SetRecommendVirtualMemoryInitialSize(result.Sizes->first);
            SetRecommendVirtualMemoryMaximumSize(result.Sizes->second);
            Show(result.State);
            SetIsLoading(false);
            promise->finish();
        },
        [this, logger, promise](std::exception_ptr error) {
            logger->Error("The power page's start-up read failed: {Error}", threading::ExceptionText(error));
            SetIsLoading(false);
            promise->finish();
        });
}

void PowerViewModel::Show(const PowerOptionsState& state) {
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
    auto job = std::make_shared<Job>();
    job->Applies = std::move(applies);
    job->ReadBacks = std::move(readBacks);
    job->Done.start();
    QFuture<void> done = job->Done.future();
    _jobs.push_back(std::move(job));
    if (!_jobRunning) RunNext();
    return done;
}

void PowerViewModel::RunNext() {
    if (_jobs.empty()) {
        _jobRunning = false;
        return;
    }
    _jobRunning = true;
    std::shared_ptr<Job> job = _jobs.front();
    _jobs.pop_front();
    auto workers = _workers;
    auto work = threading::RunAsync([workers, applies = job->Applies, readBacks = job->ReadBacks] {
        for (const auto& request : applies) workers->Apply(request);
        PowerOptionsState state;
        for (const auto& request : readBacks) {
            const bool now = workers->ReadBack(request);
            switch (request.Which) {
            case Option::HighPerformance:
                state.PowerPlanHighPerformance = now;
                break;
            case Option::Sleep:
                state.DisableSleepMode = now;
                break;
            case Option::Hiberboot:
                state.DisableHiberboot = now;
                break;
            case Option::GpuScheduling:
                state.DisableGpuHwSchMode = now;
                break;
            case Option::VirtualMemory:
                state.VirtualMemorySet = now;
                break;
            }
        }
        return state;
    });
    auto logger = _workers->Logger;
    threading::ContinueOn(
        work, this,
        [this, job](const PowerOptionsState& state) {
            Show(state);
            job->Done.finish();
            RunNext();
        },
        [this, job, logger](std::exception_ptr error) {
            logger->Error("Applying the power options failed: {Error}", threading::ExceptionText(error));
            job->Done.finish();
            RunNext();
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

void PowerViewModel::OneClickOptimizationCommand() {
    threading::Guarded(_workers->Logger, "One-click optimisation", [&] { OneClickOptimization(); });
}

void PowerViewModel::PowerPlanHighPerformanceClickCommand() {
    threading::Guarded(_workers->Logger, "Switching the power scheme", [&] { OnPowerPlanHighPerformanceClick(); });
}

void PowerViewModel::DisableSleepModeClickCommand() {
    threading::Guarded(_workers->Logger, "Switching sleep", [&] { OnDisableSleepModeClick(); });
}

void PowerViewModel::DisableHiberbootClickCommand() {
    threading::Guarded(_workers->Logger, "Switching Fast Startup", [&] { OnDisableHiberbootClick(); });
}

void PowerViewModel::DisableGpuHwSchModeClickCommand() {
    threading::Guarded(_workers->Logger, "Switching GPU scheduling", [&] { OnDisableGpuHwSchModeClick(); });
}

void PowerViewModel::VirtualMemorySetClickCommand() {
    threading::Guarded(_workers->Logger, "Switching the page file", [&] { OnVirtualMemorySetClick(); });
}

bool PowerViewModel::IsHiberbootEnabled() {
    try {
        return ReadDword(PowerKey, HiberbootEnabledValue) == 1;
    } catch (...) {
        return false;
    }
}

bool PowerViewModel::SetHiberbootEnabled(bool disableHiberboot) {
    try {
        WriteDwordIfKeyExists(PowerKey, HiberbootEnabledValue, disableHiberboot ? 0 : 1);
        WriteDwordIfKeyExists(FlyoutMenuSettingsKey, ShowHibernateOptionValue, 0);
        return true;
    } catch (...) {
        return false;
    }
}

bool PowerViewModel::IsGpuHwSchModeEnabled() {
    try {
        return ReadDword(GraphicsDriversKey, HwSchModeValue) == 2;
    } catch (...) {
        return false;
    }
}

bool PowerViewModel::SetGpuHwSchMode(bool disableGpuHwSchMode) {
    try {
        WriteDwordIfKeyExists(GraphicsDriversKey, HwSchModeValue, disableGpuHwSchMode ? 1 : 2);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace velquist::viewmodels
