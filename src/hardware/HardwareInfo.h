#pragma once
#include <chrono>
#include <memory>
#include <optional>

#include "velquist/hardware/HardwareInfoBase.h"

namespace velquist::hardware {

enum class RunningSystem { Windows, MacOS, Linux, Other };

// The front callers create: it picks the back end for the running system.
class HardwareInfo : public HardwareInfoBase {
public:
    using TimeSpan = std::optional<std::chrono::milliseconds>;

    // timeoutInWMI applies to every WMI enumeration; it has no effect off Windows.
    explicit HardwareInfo(TimeSpan timeoutInWMI = std::nullopt);

    // Puts in a back end of the caller's choice (tests, and the tests of the
    // pages that read the inventory).
    explicit HardwareInfo(std::unique_ptr<IPlatformHardwareInfo> platformHardwareInfo);

    // Windows, then macOS, then Linux; any other system fails with
    // PlatformNotSupportedError.
    static std::unique_ptr<IPlatformHardwareInfo> CreatePlatformHardwareInfo(TimeSpan timeoutInWMI);
    static std::unique_ptr<IPlatformHardwareInfo> CreatePlatformHardwareInfo(RunningSystem system,
                                                                             TimeSpan timeoutInWMI);
    static RunningSystem CurrentSystem();
};

} // namespace velquist::hardware
