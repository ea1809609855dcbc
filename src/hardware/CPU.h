#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velquist::hardware {

// One logical processor.
class CpuCore {
public:
    std::string Name;
    std::uint64_t PercentProcessorTime = 0;

    std::string ToString() const;
};

// One physical processor package.
class CPU {
public:
    std::string Caption;
    std::uint32_t CurrentClockSpeed = 0;
    std::string Description;
    std::uint32_t L1InstructionCacheSize = 0;
    std::uint32_t L1DataCacheSize = 0;
    std::uint32_t L2CacheSize = 0;
    std::uint32_t L3CacheSize = 0;
    std::string Manufacturer;
    std::uint32_t MaxClockSpeed = 0;
    std::string Name;
    std::uint32_t NumberOfCores = 0;
    std::uint32_t NumberOfLogicalProcessors = 0;
    std::string ProcessorId;
    bool SecondLevelAddressTranslationExtensions = false;
    std::string SocketDesignation;
    bool VirtualizationFirmwareEnabled = false;
    bool VMMonitorModeExtensions = false;
    std::uint64_t PercentProcessorTime = 0;
    std::vector<CpuCore> CpuCoreList;

    std::string ToString() const;
};

} // namespace velquist::hardware
