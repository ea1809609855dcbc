#pragma once
// How this PC meets the scanner software's requirements, category by category.
// Pure functions of plain values, so that every threshold can be tested.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquist::services {

enum class RequirementsStatus : int {
    MeetsRequirements = 0,
    MeetsMinimumRequirements = 1,
    DoesNotMeetRequirements = 2,
};

struct GpuFacts {
    std::string Name;
    std::uint64_t AdapterRAM = 0; // bytes
};

// x rounded to one decimal place, halves to even.
double RoundToTenth(double x);

// The major version of the running system below 10 fails; otherwise current stays.
RequirementsStatus RateOperatingSystem(int majorVersion, RequirementsStatus current);

// The modules' capacities in bytes; under 16.0 GiB (after rounding) fails,
// otherwise current stays.
RequirementsStatus RateMemory(const std::vector<std::uint64_t>& moduleCapacities, RequirementsStatus current);

// Above 16000 meets; 16000 or less, or no processor, meets the minimum.
RequirementsStatus RateCpu(std::optional<std::int32_t> multithreadRating);

// The model number in an adapter's name ("0" when it has none).
std::string GetGPUNumber(std::string_view info);

RequirementsStatus RateGpus(const std::vector<GpuFacts>& gpus);

// Scanner software not installed: the volumes' free bytes in their order.
RequirementsStatus RateDiskWithoutScanner(const std::vector<std::uint64_t>& volumeFreeBytes);
// Scanner software installed: free MiB of the drive that holds its data.
RequirementsStatus RateDiskWithScanner(std::int64_t dataDriveFreeMiB);

RequirementsStatus RateAntivirus(const std::vector<std::string>& displayNames);

// Windows battery status codes of the batteries in their order.
RequirementsStatus RateBattery(const std::vector<std::uint16_t>& statuses);

// Whether haystack holds needle, ignoring ASCII case.
bool ContainsIgnoreCase(std::string_view haystack, std::string_view needle);

} // namespace velquist::services
