#pragma once
// The active power scheme and the AC values of its settings, through the
// Windows power functions. Blocking and quick; safe from any thread. Every
// failing call throws NativeError with the call's result code; nothing is
// logged here.
#include <cstdint>
#include <memory>
#include <string_view>

#include "velquist/core/Services/Logging.h"
#include "velquist/platform/Power.h"

namespace velquist::services {

class PowerPlanService {
public:
    using Guid = platform::Guid;

    static const Guid GUID_HIGH_PERFORMANCE;
    static const Guid GUID_BALANCED;
    static const Guid GUID_SLEEP_SUBGROUP;
    // Idle seconds on AC power before the system sleeps; 0 is never.
    static const Guid GUID_STANDBY_IDLE;

    explicit PowerPlanService(std::shared_ptr<logging::Logger> logger);

    Guid GetActivePowerScheme() const;
    void SetPowerScheme(const Guid& schemeGuid) const;
    // The setting's AC value in the active scheme.
    std::uint32_t GetPowerValue(const Guid& subGroup, const Guid& setting) const;
    // Writes the setting's AC value in the active scheme, then activates the
    // scheme again so that the value takes effect (that last result is not checked).
    void SetPowerValue(const Guid& subGroup, const Guid& setting, std::uint32_t value) const;

    static Guid ParseGuid(std::string_view text);

private:
    std::shared_ptr<logging::Logger> _logger;
};

} // namespace velquist::services
