#include "velquist/hardware/HardwareInfo.h"

#include "velquist/hardware/Linux/PlatformHardwareInfo.h"
#include "velquist/hardware/Mac/PlatformHardwareInfo.h"
#include "velquist/hardware/PlatformNotSupportedError.h"
#include "velquist/hardware/Windows/BackEndFactory.h"

namespace velquist::hardware {

HardwareInfo::HardwareInfo(TimeSpan timeoutInWMI) : HardwareInfoBase(CreatePlatformHardwareInfo(timeoutInWMI)) {}

HardwareInfo::HardwareInfo(std::unique_ptr<IPlatformHardwareInfo> platformHardwareInfo)
    : HardwareInfoBase(std::move(platformHardwareInfo)) {}

RunningSystem HardwareInfo::CurrentSystem() {
#if defined(_WIN32)
    return RunningSystem::Windows;
#elif defined(__APPLE__)
    return RunningSystem::MacOS;
#elif defined(__linux__)
    return RunningSystem::Linux;
#else
    return RunningSystem::Other;
#endif
}

std::unique_ptr<IPlatformHardwareInfo> HardwareInfo::CreatePlatformHardwareInfo(TimeSpan timeoutInWMI) {
    return CreatePlatformHardwareInfo(CurrentSystem(), timeoutInWMI);
}

std::unique_ptr<IPlatformHardwareInfo> HardwareInfo::CreatePlatformHardwareInfo(RunningSystem system,
                                                                                TimeSpan timeoutInWMI) {
    switch (system) {
    case RunningSystem::Windows:
        return Windows::CreatePlatformHardwareInfo(timeoutInWMI);
    case RunningSystem::MacOS:
        return std::make_unique<Mac::PlatformHardwareInfo>();
    case RunningSystem::Linux:
        return std::make_unique<Linux::PlatformHardwareInfo>();
    case RunningSystem::Other:
        break;
    }
    throw PlatformNotSupportedError();
}

} // namespace velquist::hardware
