#include "velquist/core/Services/PowerPlanService.h"

#include "velquist/platform/Errors.h"

#include <string>

namespace velquist::services {

namespace {

void ThrowOnFailure(std::uint32_t result, const char* message) {
    if (result != 0) throw platform::NativeError(message, static_cast<long>(result));
}

constexpr const char* GetActiveSchemeFailed = "无法获取当前电源方案";
constexpr const char* SetSchemeFailed = "设置电源方案失败";
constexpr const char* ReadAcValueFailed = "读取"
                                          "交流"
                                          "设置失败";
constexpr const char* WriteAcValueFailed = "写入"
                                           "交流"
                                           "设置失败";

} // namespace

PowerPlanService::Guid PowerPlanService::ParseGuid(std::string_view text) {
    const auto guid = Guid::TryParse(text);
    if (!guid) throw platform::ArgumentError("text: not a GUID: " + std::string(text));
    return *guid;
}

const PowerPlanService::Guid PowerPlanService::GUID_HIGH_PERFORMANCE =
    PowerPlanService::ParseGuid("8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c");
const PowerPlanService::Guid PowerPlanService::GUID_BALANCED =
    PowerPlanService::ParseGuid("381b4222-f694-41f0-9685-ff5bb260df2e");
const PowerPlanService::Guid PowerPlanService::GUID_SLEEP_SUBGROUP =
    PowerPlanService::ParseGuid("238C9FA8-0AAD-41ED-83F4-97BE242C8F20");
const PowerPlanService::Guid PowerPlanService::GUID_STANDBY_IDLE =
    PowerPlanService::ParseGuid("29F6C1DB-86DA-48C5-9FDB-F2B67B1F44DA");

PowerPlanService::PowerPlanService(std::shared_ptr<logging::Logger> logger) : _logger(std::move(logger)) {}

PowerPlanService::Guid PowerPlanService::GetActivePowerScheme() const {
    Guid scheme;
    ThrowOnFailure(platform::PowerGetActiveScheme(scheme), GetActiveSchemeFailed);
    return scheme;
}

void PowerPlanService::SetPowerScheme(const Guid& schemeGuid) const {
    ThrowOnFailure(platform::PowerSetActiveScheme(schemeGuid), SetSchemeFailed);
}

std::uint32_t PowerPlanService::GetPowerValue(const Guid& subGroup, const Guid& setting) const {
    const Guid scheme = GetActivePowerScheme();
    std::uint32_t value = 0;
    ThrowOnFailure(platform::PowerReadACValueIndex(scheme, subGroup, setting, value), ReadAcValueFailed);
    return value;
}

void PowerPlanService::SetPowerValue(const Guid& subGroup, const Guid& setting, std::uint32_t value) const {
    const Guid scheme = GetActivePowerScheme();
    ThrowOnFailure(platform::PowerWriteACValueIndex(scheme, subGroup, setting, value), WriteAcValueFailed);
    // Activating the scheme again applies the written value.
    (void)platform::PowerSetActiveScheme(GetActivePowerScheme());
}

} // namespace velquist::services
