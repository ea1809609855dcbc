#pragma once
#include <velquist/platform/Errors.h>

namespace velquist::hardware {

// The running operating system has no back end.
class PlatformNotSupportedError : public platform::InvalidOperationError {
public:
    PlatformNotSupportedError() : platform::InvalidOperationError("Operation is not supported on this platform.") {}
    using platform::InvalidOperationError::InvalidOperationError;
};

} // namespace velquist::hardware
