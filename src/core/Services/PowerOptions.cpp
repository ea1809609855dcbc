#include "velquist/core/Services/PowerOptions.h"

#include <exception>
#include <variant>

#include "velquist/platform/Registry.h"

namespace velquist::services {

namespace {

using platform::RegistryHive;
using platform::RegistryKey;
using platform::RegistryValue;
using platform::RegistryValueKind;
using platform::RegistryView;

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

void Store(PowerOptionsState& state, PowerOption which, bool value) {
    switch (which) {
    case PowerOption::HighPerformance:
        state.PowerPlanHighPerformance = value;
        break;
    case PowerOption::Sleep:
        state.DisableSleepMode = value;
        break;
    case PowerOption::Hiberboot:
        state.DisableHiberboot = value;
        break;
    case PowerOption::GpuScheduling:
        state.DisableGpuHwSchMode = value;
        break;
    case PowerOption::VirtualMemory:
        state.VirtualMemorySet = value;
        break;
    }
}

} // namespace

PowerOptions::PowerOptions(std::shared_ptr<logging::Logger> logger, std::shared_ptr<PowerPlanService> powerPlanService,
                           std::shared_ptr<VirtualMemoryService> virtualMemoryService)
    : _logger(std::move(logger)), _power(std::move(powerPlanService)), _virtualMemory(std::move(virtualMemoryService)) {
    if (!_logger) _logger = logging::GetLogger("PowerOptions");
}

PowerStartupState PowerOptions::ReadAtStartup(const std::vector<hardware::Memory>& modules) const {
    PowerStartupState result;
    result.Sizes = VirtualMemoryService::RecommendedSizes(modules);
    const auto [initial, maximum] = result.Sizes;
    PowerOptionsState& state = result.State;
    try {
        state.PowerPlanHighPerformance = _power->GetActivePowerScheme() == PowerPlanService::GUID_HIGH_PERFORMANCE;
        state.DisableSleepMode =
            _power->GetPowerValue(PowerPlanService::GUID_SLEEP_SUBGROUP, PowerPlanService::GUID_STANDBY_IDLE) == 0;
        state.DisableHiberboot = !IsHiberbootEnabled();
        state.DisableGpuHwSchMode = !IsGpuHwSchModeEnabled();
        state.VirtualMemorySet = _virtualMemory->CheckVirtualMemorySetting(initial, maximum);
    } catch (const std::exception& e) {
        _logger->Error(e, "Reading the power settings failed");
    }
    return result;
}

PowerOptionsState PowerOptions::ApplyAndReadBack(const std::vector<PowerOptionRequest>& applies,
                                                 const std::vector<PowerOptionRequest>& readBacks) const {
    for (const auto& request : applies) Apply(request);
    PowerOptionsState state;
    for (const auto& request : readBacks) Store(state, request.Which, ReadBack(request));
    return state;
}

void PowerOptions::Apply(const PowerOptionRequest& request) const {
    switch (request.Which) {
    case PowerOption::HighPerformance:
        try {
            _power->SetPowerScheme(request.Flag ? PowerPlanService::GUID_HIGH_PERFORMANCE
                                                : PowerPlanService::GUID_BALANCED);
        } catch (const std::exception& e) {
            _logger->Error(e, "Switching the power scheme failed");
        }
        break;
    case PowerOption::Sleep:
        try {
            _power->SetPowerValue(PowerPlanService::GUID_SLEEP_SUBGROUP, PowerPlanService::GUID_STANDBY_IDLE,
                                  request.Flag ? 0u : DefaultStandbyIdleSeconds);
        } catch (const std::exception& e) {
            _logger->Error(e, "Setting the sleep timeout failed");
        }
        break;
    case PowerOption::Hiberboot:
        if (!SetHiberbootEnabled(request.Flag)) _logger->Error("Writing the Fast Startup setting failed");
        break;
    case PowerOption::GpuScheduling:
        if (!SetGpuHwSchMode(request.Flag)) _logger->Error("Writing the GPU scheduling setting failed");
        break;
    case PowerOption::VirtualMemory:
        // The service logs its own failures.
        if (request.Flag)
            _virtualMemory->SettingVirtualMemory(request.InitialSize, request.MaximumSize);
        else
            _virtualMemory->SettingVirtualMemory();
        break;
    }
}

bool PowerOptions::ReadBack(const PowerOptionRequest& request) const {
    switch (request.Which) {
    case PowerOption::HighPerformance:
        try {
            return _power->GetActivePowerScheme() == PowerPlanService::GUID_HIGH_PERFORMANCE;
        } catch (const std::exception& e) {
            _logger->Error(e, "Reading the power scheme failed");
            return false;
        }
    case PowerOption::Sleep:
        try {
            return _power->GetPowerValue(PowerPlanService::GUID_SLEEP_SUBGROUP, PowerPlanService::GUID_STANDBY_IDLE) ==
                   0;
        } catch (const std::exception& e) {
            _logger->Error(e, "Reading the sleep timeout failed");
            return false;
        }
    case PowerOption::Hiberboot:
        return !IsHiberbootEnabled();
    case PowerOption::GpuScheduling:
        return !IsGpuHwSchModeEnabled();
    case PowerOption::VirtualMemory:
        return _virtualMemory->CheckVirtualMemorySetting(request.InitialSize, request.MaximumSize);
    }
    return false;
}

bool PowerOptions::IsHiberbootEnabled() {
    try {
        return ReadDword(PowerKey, HiberbootEnabledValue) == 1;
    } catch (...) {
        return false;
    }
}

bool PowerOptions::SetHiberbootEnabled(bool disableHiberboot) {
    try {
        WriteDwordIfKeyExists(PowerKey, HiberbootEnabledValue, disableHiberboot ? 0 : 1);
        WriteDwordIfKeyExists(FlyoutMenuSettingsKey, ShowHibernateOptionValue, 0);
        return true;
    } catch (...) {
        return false;
    }
}

bool PowerOptions::IsGpuHwSchModeEnabled() {
    try {
        return ReadDword(GraphicsDriversKey, HwSchModeValue) == 2;
    } catch (...) {
        return false;
    }
}

bool PowerOptions::SetGpuHwSchMode(bool disableGpuHwSchMode) {
    try {
        WriteDwordIfKeyExists(GraphicsDriversKey, HwSchModeValue, disableGpuHwSchMode ? 1 : 2);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace velquist::services
