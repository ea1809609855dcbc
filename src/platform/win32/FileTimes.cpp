#include "velquist/platform/FileTimes.h"

#include <cstdint>

#include <windows.h>

namespace velquist::platform {

std::optional<std::chrono::system_clock::time_point> FileCreationTime(const std::filesystem::path& file) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    // 100 ns intervals since 1601-01-01 (UTC); the Unix epoch lies 11644473600 s later.
    const std::int64_t ticks = (static_cast<std::int64_t>(data.ftCreationTime.dwHighDateTime) << 32) |
                               static_cast<std::int64_t>(data.ftCreationTime.dwLowDateTime);
    constexpr std::int64_t UnixEpochTicks = 116444736000000000LL;
    const auto since = std::chrono::nanoseconds((ticks - UnixEpochTicks) * 100);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

} // namespace velquist::platform
