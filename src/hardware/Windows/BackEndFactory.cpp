#include "velquist/hardware/Windows/BackEndFactory.h"

#include "velquist/hardware/PlatformNotSupportedError.h"

#if defined(_WIN32)
#include "velquist/hardware/Windows/PlatformHardwareInfo.h"
#include "velquist/hardware/Windows/WmiQueryProvider.h"
#endif

namespace velquist::hardware::Windows {

std::unique_ptr<IPlatformHardwareInfo>
CreatePlatformHardwareInfo(std::optional<std::chrono::milliseconds> timeoutInWMI) {
#if defined(_WIN32)
    return std::make_unique<PlatformHardwareInfo>(std::make_unique<WmiQueryProvider>(timeoutInWMI));
#else
    (void)timeoutInWMI;
    // WMI exists only on Windows.
    throw PlatformNotSupportedError();
#endif
}

} // namespace velquist::hardware::Windows
