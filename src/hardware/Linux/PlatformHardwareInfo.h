#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velquist/hardware/PlatformHardwareInfoBase.h"

namespace velquist::hardware::Linux {

// Reads the kernel's files under /proc and /sys, /etc/os-release and the
// output of lshw, lspci, xrandr and aplay.
class PlatformHardwareInfo : public PlatformHardwareInfoBase {
public:
    explicit PlatformHardwareInfo(SystemSources sources = SystemSources::Real());

    std::shared_ptr<OS> GetOperatingSystem() override;
    std::shared_ptr<hardware::MemoryStatus> GetMemoryStatus() override;
    std::vector<Battery> GetBatteryList() override;
    std::vector<BIOS> GetBiosList() override;
    std::vector<ComputerSystem> GetComputerSystemList() override;
    std::vector<CPU> GetCpuList(bool includePercentProcessorTime = true,
                                int millisecondsDelayBetweenTwoMeasurements = 500,
                                bool includePerformanceCounter = true) override;
    std::vector<Drive> GetDriveList() override;
    std::vector<Keyboard> GetKeyboardList() override;
    std::vector<Memory> GetMemoryList() override;
    std::vector<Monitor> GetMonitorList() override;
    std::vector<Motherboard> GetMotherboardList() override;
    std::vector<Mouse> GetMouseList() override;
    std::vector<NetworkAdapter> GetNetworkAdapterList(bool includeBytesPersec = true,
                                                      bool includeNetworkAdapterConfiguration = true,
                                                      int millisecondsDelayBetweenTwoMeasurements = 1000) override;
    std::vector<Printer> GetPrinterList() override;
    std::vector<SoundDevice> GetSoundDeviceList() override;
    std::vector<VideoController> GetVideoControllerList() override;

    // Parsing steps, public for their own tests.
    static std::uint64_t GetBytesFromLine(const std::vector<std::string>& meminfo, const std::string& token);
    static std::uint64_t GetCpuPercentage(const std::string& cpuStatLast, const std::string& cpuStatNow);
    // "0101A8C0" -> "192.168.1.1"; throws ArgumentError for a text that is not
    // eight hexadecimal digits.
    static std::string HexToDecimalIP(const std::string& hex);
    static bool TryGetInterfaceIp(const std::vector<std::string>& fibTrieLines, const std::string& network,
                                  std::string& ip);
    // Bytes of an lshw size text such as "465GiB (500GB)": the binary figure
    // (KiB..TiB, powers of 1024) when there is one, else the decimal one
    // (KB..TB, powers of 1000); 0 when neither is found.
    static std::uint64_t ExtractSizeInBytes(const std::string& input);

private:
    struct Processor {
        std::string ProcessorId;
        std::string VendorId;
        std::string ModelName;
        std::uint32_t CpuMhz = 0;
        std::uint32_t CacheSize = 0;
        std::uint32_t PhysicalId = 0;
        std::uint32_t Siblings = 0;
        std::uint32_t CoreId = 0;
        std::uint32_t CpuCores = 0;
        std::uint32_t L1DataCacheSize = 0;
        std::uint32_t L1InstructionCacheSize = 0;
        std::uint32_t L2CacheSize = 0;
        std::uint32_t L3CacheSize = 0;
        std::uint64_t PercentProcessorTime = 0;
    };

    std::filesystem::path Path(const std::string& absolute) const;
    void GetCpuCacheSize(Processor& processor) const;
    std::uint64_t GetCpuUsage(std::vector<Processor>& processorList, int millisecondsDelayBetweenTwoMeasurements) const;
    std::vector<NetworkAdapter> GetNetworkAdapters() const;
    std::vector<std::string> RunLines(const std::string& cmd, const std::vector<std::string>& args) const;
    void Wait(int milliseconds) const;

    std::shared_ptr<hardware::MemoryStatus> _memoryStatus;
    std::shared_ptr<OS> _os;
};

} // namespace velquist::hardware::Linux
