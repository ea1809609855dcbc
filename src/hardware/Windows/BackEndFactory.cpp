#include "BackEndFactory.h"

#include "../PlatformNotSupportedError.h"

namespace velquist::hardware::Windows {

// The WMI back end and its query provider are not part of this build yet;
// until they are, the Windows choice fails the front's construction the way an
// unsupported system does.
std::unique_ptr<IPlatformHardwareInfo> CreatePlatformHardwareInfo(std::optional<std::chrono::milliseconds>) {
    throw PlatformNotSupportedError("The Windows hardware back end is not part of this build.");
}

} // namespace velquist::hardware::Windows
