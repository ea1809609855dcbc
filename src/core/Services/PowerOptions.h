#pragma once
// The five Windows options of the power page: the High performance scheme,
// sleep on AC power, Fast Startup, hardware GPU scheduling and a fixed
// page-file size. Applies and reads them through PowerPlanService,
// VirtualMemoryService and the page's own registry values. Blocking and
// quick; callers run it on a worker thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/PowerPlanService.h"
#include "velquist/core/Services/VirtualMemoryService.h"
#include "velquist/hardware/Memory.h"

namespace velquist::services {

enum class PowerOption { HighPerformance, Sleep, Hiberboot, GpuScheduling, VirtualMemory };

// One option to apply or read back, with what the page asks for: the flag
// (on: High performance, no sleep, no Fast Startup, no GPU scheduling, a
// fixed page file) and the page-file sizes in MB.
struct PowerOptionRequest {
    PowerOption Which = PowerOption::HighPerformance;
    bool Flag = false;
    double InitialSize = 0;
    double MaximumSize = 0;
};

// The five options as read from the system; an option left empty was not read.
struct PowerOptionsState {
    std::optional<bool> PowerPlanHighPerformance;
    std::optional<bool> DisableSleepMode;
    std::optional<bool> DisableHiberboot;
    std::optional<bool> DisableGpuHwSchMode;
    std::optional<bool> VirtualMemorySet;
};

// What the page shows once the memory is known: the recommended page-file
// sizes (initial, maximum) and the options as read.
struct PowerStartupState {
    std::pair<double, double> Sizes;
    PowerOptionsState State;
};

class PowerOptions {
public:
    static constexpr const char* PowerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power";
    static constexpr const char* HiberbootEnabledValue = "HiberbootEnabled";
    static constexpr const char* FlyoutMenuSettingsKey =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FlyoutMenuSettings";
    static constexpr const char* ShowHibernateOptionValue = "ShowHibernateOption";
    static constexpr const char* GraphicsDriversKey = "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers";
    static constexpr const char* HwSchModeValue = "HwSchMode";
    // The AC sleep timeout written when sleep is allowed again: 15 minutes.
    static constexpr std::uint32_t DefaultStandbyIdleSeconds = 900;

    // The logger is the page's: the failures below are the page's log lines.
    PowerOptions(std::shared_ptr<logging::Logger> logger, std::shared_ptr<PowerPlanService> powerPlanService,
                 std::shared_ptr<VirtualMemoryService> virtualMemoryService);

    // The sizes recommended for modules, then the five options. A failing
    // power call is logged and leaves that option and the ones after it unread.
    PowerStartupState ReadAtStartup(const std::vector<hardware::Memory>& modules) const;

    // Applies applies in their order, then reads readBacks: what the system
    // holds afterwards. Failures are logged; an option whose read fails reads
    // as off.
    PowerOptionsState ApplyAndReadBack(const std::vector<PowerOptionRequest>& applies,
                                       const std::vector<PowerOptionRequest>& readBacks) const;

    void Apply(const PowerOptionRequest& request) const;
    bool ReadBack(const PowerOptionRequest& request) const;

    // The page's own registry values (DWORDs under HKLM, 64-bit view). A read
    // gives false on any failure; a write stops where it fails and gives
    // false; a missing key is not created.
    static bool IsHiberbootEnabled();
    static bool SetHiberbootEnabled(bool disableHiberboot);
    static bool IsGpuHwSchModeEnabled();
    static bool SetGpuHwSchMode(bool disableGpuHwSchMode);

private:
    std::shared_ptr<logging::Logger> _logger;
    std::shared_ptr<PowerPlanService> _power;
    std::shared_ptr<VirtualMemoryService> _virtualMemory;
};

} // namespace velquist::services
