#pragma once
#include <chrono>
#include <memory>
#include <optional>

#include "velquist/hardware/IPlatformHardwareInfo.h"

namespace velquist::hardware::Windows {

// The WMI back end over a new query provider with the given enumeration
// time-out. Only a Windows build has one; elsewhere this fails with
// PlatformNotSupportedError.
std::unique_ptr<IPlatformHardwareInfo>
CreatePlatformHardwareInfo(std::optional<std::chrono::milliseconds> timeoutInWMI);

} // namespace velquist::hardware::Windows
