#include "velquist/core/Services/RequirementsRating.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <regex>

namespace velquist::services {

namespace {

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

} // namespace

double RoundToTenth(double x) {
    // nearbyint follows the rounding mode, which is to-nearest-even unless
    // someone changed it; say so explicitly.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x * 10.0) / 10.0;
    std::fesetround(saved);
    return r;
}

bool ContainsIgnoreCase(std::string_view haystack, std::string_view needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                       [](char a, char b) { return Lower(a) == Lower(b); }) != haystack.end();
}

RequirementsStatus RateOperatingSystem(int majorVersion, RequirementsStatus current) {
    return majorVersion < 10 ? RequirementsStatus::DoesNotMeetRequirements : current;
}

RequirementsStatus RateMemory(const std::vector<std::uint64_t>& moduleCapacities, RequirementsStatus current) {
    double total = 0;
    for (std::uint64_t c : moduleCapacities) total += static_cast<double>(c);
    return RoundToTenth(total / kGiB) < 16.0 ? RequirementsStatus::DoesNotMeetRequirements : current;
}

RequirementsStatus RateCpu(std::optional<std::int32_t> multithreadRating) {
    return multithreadRating && *multithreadRating > 16000 ? RequirementsStatus::MeetsRequirements
                                                           : RequirementsStatus::MeetsMinimumRequirements;
}

std::string GetGPUNumber(std::string_view info) {
    if (IsBlank(info)) return "0";
    try {
        static const std::regex pattern(R"((?:(?:GTX|RTX|GT|GTS|MX|P|K|M|A|T|NVS|TITAN)\s*)?(\d+)(?:\s*[a-zA-Z]*)?)",
                                        std::regex::icase);
        std::match_results<std::string_view::const_iterator> m;
        if (std::regex_search(info.begin(), info.end(), m, pattern)) return m.str(1);
    } catch (...) {}
    return "0";
}

RequirementsStatus RateGpus(const std::vector<GpuFacts>& gpus) {
    RequirementsStatus status = RequirementsStatus::DoesNotMeetRequirements;
    for (const GpuFacts& gpu : gpus) {
        if (!ContainsIgnoreCase(gpu.Name, "nvi")) continue;
        const std::string number = GetGPUNumber(gpu.Name);
        std::int32_t model = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), model);
        if (ec == std::errc{} && end == number.data() + number.size() && model < 1660)
            return RequirementsStatus::DoesNotMeetRequirements;
        const double gib = RoundToTenth(static_cast<double>(gpu.AdapterRAM) / kGiB);
        if (gib >= 8.0) return RequirementsStatus::MeetsRequirements;
        status = gib < 4.0 ? RequirementsStatus::DoesNotMeetRequirements : RequirementsStatus::MeetsMinimumRequirements;
    }
    return status;
}

RequirementsStatus RateDiskWithoutScanner(const std::vector<std::uint64_t>& volumeFreeBytes) {
    RequirementsStatus status = RequirementsStatus::DoesNotMeetRequirements;
    for (std::uint64_t free : volumeFreeBytes) {
        const double gib = static_cast<double>(free) / kGiB;
        if (gib > 30.0) return RequirementsStatus::MeetsRequirements;
        if (gib > 10.0) status = RequirementsStatus::MeetsMinimumRequirements;
    }
    return status;
}

RequirementsStatus RateDiskWithScanner(std::int64_t dataDriveFreeMiB) {
    return dataDriveFreeMiB < 20480 ? RequirementsStatus::MeetsMinimumRequirements
                                    : RequirementsStatus::MeetsRequirements;
}

RequirementsStatus RateAntivirus(const std::vector<std::string>& displayNames) {
    for (const std::string& name : displayNames)
        if (!ContainsIgnoreCase(name, "windows defender")) return RequirementsStatus::MeetsMinimumRequirements;
    return RequirementsStatus::MeetsRequirements;
}

RequirementsStatus RateBattery(const std::vector<std::uint16_t>& statuses) {
    RequirementsStatus status = RequirementsStatus::MeetsMinimumRequirements;
    for (std::uint16_t code : statuses) {
        if (code == 2) return RequirementsStatus::MeetsRequirements;
        if (code == 4 || code == 5) status = RequirementsStatus::DoesNotMeetRequirements;
    }
    return status;
}

} // namespace velquist::services
