#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "velquist/hardware/PlatformHardwareInfoBase.h"

namespace velquist::hardware::Mac {

// Reads sw_vers, sysctl, pmset and system_profiler, plus sysctlbyname for the
// memory size.
class PlatformHardwareInfo : public PlatformHardwareInfoBase {
public:
    // Reads one 64-bit value by name; 0 on success, like the C library's call.
    using SysctlByName = std::function<int(const char* name, std::uint64_t& value)>;

    explicit PlatformHardwareInfo(SystemSources sources = SystemSources::Real(),
                                  SysctlByName sysctlByName = DefaultSysctlByName());

    // The C library's sysctlbyname on macOS; elsewhere a call that always fails.
    static SysctlByName DefaultSysctlByName();

    std::shared_ptr<OS> GetOperatingSystem() override;
    std::shared_ptr<hardware::MemoryStatus> GetMemoryStatus() override;
    std::vector<Battery> GetBatteryList() override;
    std::vector<BIOS> GetBiosList() override;
    std::vector<ComputerSystem> GetComputerSystemList() override;
    std::vector<CPU> GetCpuList(bool includePercentProcessorTime = true,
                                int millisecondsDelayBetweenTwoMeasurements = 500,
                                bool includePerformanceCounter = true) override;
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

    // Runs a program and hands its lines to the handlers as they arrive (see
    // ICommandRunner::RunWithLineHandlers). Failure to start propagates.
    bool StartProcess(const std::string& fileName, const std::vector<std::string>& arguments,
                      const ICommandRunner::LineHandler& output, const ICommandRunner::LineHandler& error,
                      int millisecondsTimeout = 60000) const;

private:
    std::uint32_t SysctlUInt32(const std::string& key, std::uint32_t fallback) const;
    void RunSystemProfiler(const char* dataType, const ICommandRunner::LineHandler& output) const;

    SysctlByName _sysctlByName;
    std::shared_ptr<hardware::MemoryStatus> _memoryStatus;
    std::shared_ptr<OS> _os;
};

} // namespace velquist::hardware::Mac
