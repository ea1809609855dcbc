#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "velquist/hardware/IPlatformHardwareInfo.h"
#include "velquist/hardware/SystemSources.h"

namespace velquist::hardware {

// Common base of the back ends: file and process-output helpers, and the
// portable defaults for drives, network adapters, antivirus products and the
// notebook flag.
class PlatformHardwareInfoBase : public IPlatformHardwareInfo {
public:
    explicit PlatformHardwareInfoBase(SystemSources sources);

    std::vector<Drive> GetDriveList() override;
    std::vector<NetworkAdapter> GetNetworkAdapterList(bool includeBytesPersec = true,
                                                      bool includeNetworkAdapterConfiguration = true,
                                                      int millisecondsDelayBetweenTwoMeasurements = 1000) override;
    std::vector<Components::AntivirusProduct> GetAntivirusProductList() override;
    bool CheckLaptop() override;

    // The whole file as UTF-8 (a byte-order mark dropped), trimmed; "" on any failure.
    static std::string TryReadTextFromFile(const std::filesystem::path& path);
    // The first file whose trimmed text is an unsigned 32-bit number; else 0.
    static std::uint32_t TryReadIntegerFromFile(const std::vector<std::filesystem::path>& possiblePaths);
    // The file's lines split at CR LF, LF or CR, not trimmed; empty on any failure.
    static std::vector<std::string> TryReadLinesFromFile(const std::filesystem::path& path);

    // The program's standard output, trimmed; "" when it cannot be run or read.
    std::string ReadProcessOutput(const std::string& cmd, const std::vector<std::string>& args) const;

protected:
    const SystemSources& Sources() const { return _sources; }

private:
    SystemSources _sources;
};

} // namespace velquist::hardware
