#pragma once
// The errors that WMI status codes become. Every one carries a code: the WMI
// status, or for access denied and out of memory the system's own HRESULT.
#include <velquist/platform/Errors.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace velquist::hardware::Windows {

namespace WbemStatus {
inline constexpr std::uint32_t NoError = 0;
inline constexpr std::uint32_t False = 1;          // WBEM_S_FALSE: no more rows
inline constexpr std::uint32_t TimedOut = 0x40004; // WBEM_S_TIMEDOUT
inline constexpr std::uint32_t Failed = 0x80041001;
inline constexpr std::uint32_t NotFound = 0x80041002;
inline constexpr std::uint32_t AccessDenied = 0x80041003;
inline constexpr std::uint32_t OutOfMemory = 0x80041006;
inline constexpr std::uint32_t InvalidParameter = 0x80041008;
inline constexpr std::uint32_t InvalidNamespace = 0x8004100E;
inline constexpr std::uint32_t InvalidClass = 0x80041010;
inline constexpr std::uint32_t TransportFailure = 0x80041015;
inline constexpr std::uint32_t InvalidQuery = 0x80041017;
inline constexpr std::uint32_t LocalCredentials = 0x80041064;
} // namespace WbemStatus

inline constexpr long EAccessDenied = static_cast<long>(0x80070005); // E_ACCESSDENIED
inline constexpr long EOutOfMemory = static_cast<long>(0x8007000E);  // E_OUTOFMEMORY

// A failure WMI reported; NativeErrorCode() is the WMI status.
class WmiError : public platform::NativeError {
public:
    using platform::NativeError::NativeError;
};

class WmiInvalidNamespaceError : public WmiError {
public:
    using WmiError::WmiError;
};

class WmiInvalidQueryError : public WmiError {
public:
    using WmiError::WmiError;
};

class AccessDeniedError : public platform::NativeError {
public:
    explicit AccessDeniedError(const std::string& message) : platform::NativeError(message, EAccessDenied) {}
};

class OutOfMemoryError : public platform::NativeError {
public:
    explicit OutOfMemoryError(const std::string& message) : platform::NativeError(message, EOutOfMemory) {}
};

// Where a failing status came from; it decides the wording of two texts.
struct WmiErrorContext {
    enum class Step { Other, Connecting, ExecutingQuery };
    Step Where = Step::Other;
    std::string Namespace; // when connecting
    std::string Query;     // when executing a query
};

// Throws the error for a failing WMI status.
[[noreturn]] void ThrowWmiError(std::uint32_t status, const WmiErrorContext& context = {});

// The wait for each next row in whole milliseconds; nullopt waits without
// limit (no time-out, or one above 2147483647 ms). A negative time-out is an
// ArgumentOutOfRangeError.
std::optional<std::uint32_t> FetchTimeoutMilliseconds(std::optional<std::chrono::milliseconds> timeout);

} // namespace velquist::hardware::Windows
