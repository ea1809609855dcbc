#pragma once
// The page-file setting of Windows: the registry value "PagingFiles" under
// HKLM (64-bit view). Blocking registry I/O; never throws, logs its failures.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velquist/core/Services/Logging.h"
#include "velquist/hardware/Memory.h"

namespace velquist::services {

class VirtualMemoryService {
public:
    static constexpr std::string_view MemoryManagementKey =
        "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
    static constexpr std::string_view PagingFilesValue = "PagingFiles";
    static constexpr std::string_view PageFileName = "pagefile.sys";

    explicit VirtualMemoryService(std::shared_ptr<logging::Logger> logger);

    // True when an entry's initial and maximum sizes are at least these
    // (megabytes; compared with the sizes rounded to whole megabytes as they
    // are written).
    bool CheckVirtualMemorySetting(double initialSize, double maximumSize) const;
    // Hands the page file's size back to Windows ("<path> 0 0").
    void SettingVirtualMemory() const;
    // Fixes the page file's sizes, written in whole megabytes.
    void SettingVirtualMemory(double initialSize, double maximumSize) const;

    // The page file on the system drive: %systemdrive%, else the drive of the
    // system directory, then "\pagefile.sys".
    static std::string PageFilePath();
    static std::string PageFilePathFor(const std::optional<std::string>& systemDrive,
                                       const std::string& systemDirectory);

    // The installed memory in GiB, rounded to one decimal (halves to even).
    static double InstalledMemoryGigabytes(const std::vector<hardware::Memory>& modules);
    // The page-file sizes (initial, maximum) in MB recommended for that memory:
    // 1.5 and 2.5 times the memory below 32 GiB, else the memory itself.
    static std::pair<double, double> RecommendedSizes(const std::vector<hardware::Memory>& modules);

    // A size in whole megabytes, as it is written: rounded to the nearest whole
    // number, halves to the even one.
    static double WholeMegabytes(double size);
    // The text of a whole number of megabytes, without separators in any locale.
    static std::string SizeText(double size);

    // The entries of a value read as text (its lines) or as a list, without empty ones.
    static std::vector<std::string> EntriesOfText(std::string_view text);

    // An unsigned 32-bit decimal as .NET reads one with its default integer
    // style: white space around it and one leading sign allowed ("-0" is 0).
    // The error text when it is no such number.
    struct ParseResult {
        std::optional<std::uint32_t> Value;
        std::string Error;
    };
    static ParseResult ParseUInt32(std::string_view text);

private:
    void Write(const std::string& text) const;

    std::shared_ptr<logging::Logger> _logger;
};

} // namespace velquist::services
