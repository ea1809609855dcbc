#include "velquist/hardware/Windows/WmiErrors.h"

#include <cstdio>

namespace velquist::hardware::Windows {

namespace {

std::string Hex(std::uint32_t status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

} // namespace

void ThrowWmiError(std::uint32_t status, const WmiErrorContext& context) {
    const long code = static_cast<long>(static_cast<std::int32_t>(status));
    switch (status) {
    case WbemStatus::Failed:
        throw WmiError("An unspecified error occurred.", code);
    case WbemStatus::AccessDenied:
        throw AccessDeniedError("Access is denied.");
    case WbemStatus::OutOfMemory:
        throw OutOfMemoryError("There was not enough memory to complete the operation.");
    case WbemStatus::InvalidParameter:
        throw WmiError("A specified parameter is not valid.", code);
    case WbemStatus::InvalidNamespace:
        if (context.Where == WmiErrorContext::Step::Connecting)
            throw WmiInvalidNamespaceError(
                "The specified namespace (\"" + context.Namespace + "\") did not exist on the server.", code);
        throw WmiInvalidNamespaceError("The specified namespace did not exist on the server.", code);
    case WbemStatus::InvalidClass:
        throw WmiError("The specified class did not exist on the server.", code);
    case WbemStatus::TransportFailure:
        throw WmiError("The remote procedure call (RPC) link between the current process and WMI failed.", code);
    case WbemStatus::InvalidQuery:
        if (context.Where == WmiErrorContext::Step::ExecutingQuery)
            throw WmiInvalidQueryError("The specified query `" + context.Query + "` is not valid.", code);
        throw WmiInvalidQueryError("The specified query is not valid.", code);
    case WbemStatus::LocalCredentials:
        throw WmiError("Username, password, or authority can only used on a remote connection.", code);
    default:
        break;
    }
    if (status == WbemStatus::NotFound) throw platform::NativeError("Not found (WMI status 0x80041002).", code);
    throw platform::NativeError("The WMI operation failed with status " + Hex(status) + ".", code);
}

std::optional<std::uint32_t> FetchTimeoutMilliseconds(std::optional<std::chrono::milliseconds> timeout) {
    if (!timeout) return std::nullopt;
    if (timeout->count() < 0) throw platform::ArgumentOutOfRangeError("timeout: must not be negative");
    if (timeout->count() > 2147483647) return std::nullopt;
    return static_cast<std::uint32_t>(timeout->count());
}

} // namespace velquist::hardware::Windows
