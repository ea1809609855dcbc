#include "velquist/hardware/Mac/PlatformHardwareInfo.h"

#include <optional>
#include <regex>

#include "velquist/hardware/TextUtil.h"

#if defined(__APPLE__)
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

namespace velquist::hardware::Mac {

using namespace velquist::hardware::text;

namespace {

constexpr int kSystemProfilerTimeout = 60000;

std::size_t LeadingBlanks(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && line[n] == ' ') ++n;
    return n;
}

// The text after `key` when the line begins with it, with every occurrence of the key removed.
std::optional<std::string> ValueAfter(const std::string& line, const char* key) {
    if (!StartsWith(line, key)) return std::nullopt;
    return ReplaceAll(line, key);
}

} // namespace

PlatformHardwareInfo::PlatformHardwareInfo(SystemSources sources, SysctlByName sysctlByName)
    : PlatformHardwareInfoBase(std::move(sources)), _sysctlByName(std::move(sysctlByName)),
      _memoryStatus(std::make_shared<hardware::MemoryStatus>()), _os(std::make_shared<OS>()) {}

PlatformHardwareInfo::SysctlByName PlatformHardwareInfo::DefaultSysctlByName() {
    return [](const char* name, std::uint64_t& value) -> int {
#if defined(__APPLE__)
        std::uint64_t buffer = 0;
        size_t length = sizeof buffer;
        int rc = sysctlbyname(name, &buffer, &length, nullptr, 0);
        if (rc == 0) value = buffer;
        return rc;
#else
        (void)name;
        (void)value;
        return -1;
#endif
    };
}

bool PlatformHardwareInfo::StartProcess(const std::string& fileName, const std::vector<std::string>& arguments,
                                        const ICommandRunner::LineHandler& output,
                                        const ICommandRunner::LineHandler& error, int millisecondsTimeout) const {
    if (!Sources().CommandRunner) return false;
    return Sources().CommandRunner->RunWithLineHandlers(fileName, arguments, output, error,
                                                        std::chrono::milliseconds(millisecondsTimeout));
}

void PlatformHardwareInfo::RunSystemProfiler(const char* dataType, const ICommandRunner::LineHandler& output) const {
    // The result flag is not needed: a run cut short gives what was read by then.
    StartProcess(
        "system_profiler", {dataType}, output, [](std::string_view) {}, kSystemProfilerTimeout);
}

std::shared_ptr<OS> PlatformHardwareInfo::GetOperatingSystem() {
    _os->Name = ReadProcessOutput("sw_vers", {"-productName"});
    _os->VersionString = ReadProcessOutput("sw_vers", {"-productVersion"});
    if (auto version = hardware::Version::TryParse(_os->VersionString)) _os->Version = *version;
    return _os;
}

std::shared_ptr<hardware::MemoryStatus> PlatformHardwareInfo::GetMemoryStatus() {
    std::uint64_t value = 0;
    if (_sysctlByName && _sysctlByName("hw.memsize", value) == 0) _memoryStatus->TotalPhysical = value;
    return _memoryStatus;
}

std::vector<Battery> PlatformHardwareInfo::GetBatteryList() {
    std::string output = ReadProcessOutput("pmset", {"-g", "batt"});
    Battery battery;
    std::smatch m;
    const std::regex percentRx(R"((\d+)%)");
    const std::regex timeRx(R"((\d+:\d+))");
    if (std::regex_search(output, m, percentRx)) SetIfParsed(battery.EstimatedChargeRemaining, ParseUInt16(m[1].str()));
    if (std::regex_search(output, m, timeRx)) {
        auto parts = Split(m[1].str(), ":", true);
        if (parts.size() == 2) {
            auto h = ParseUInt32(parts[0]), min = ParseUInt32(parts[1]);
            if (h && min) battery.EstimatedRunTime = *h * 60 + *min;
        }
    }
    return {battery};
}

std::vector<ComputerSystem> PlatformHardwareInfo::GetComputerSystemList() {
    ComputerSystem cs;
    cs.Vendor = "Apple";
    RunSystemProfiler("SPHardwareDataType", [&cs](std::string_view raw) {
        std::string line = Trim(raw);
        if (auto v = ValueAfter(line, "Model Name: "))
            cs.Caption = cs.Name = *v;
        else if (auto v = ValueAfter(line, "Model Identifier: "))
            cs.Description = *v;
        else if (auto v = ValueAfter(line, "Serial Number (system): "))
            cs.IdentifyingNumber = *v;
        else if (auto v = ValueAfter(line, "Model Number: "))
            cs.SKUNumber = *v;
        else if (auto v = ValueAfter(line, "Hardware UUID: "))
            cs.UUID = *v;
        else if (auto v = ValueAfter(line, "System Firmware Version: "))
            cs.Version = *v;
    });
    return {cs};
}

std::uint32_t PlatformHardwareInfo::SysctlUInt32(const std::string& key, std::uint32_t fallback) const {
    return ParseUInt32(ReadProcessOutput("sysctl", {"-n", key})).value_or(fallback);
}

std::vector<CPU> PlatformHardwareInfo::GetCpuList(bool, int, bool) {
    auto levels = ParseUInt32(ReadProcessOutput("sysctl", {"-n", "hw.nperflevels"}));
    auto fillCommon = [this](CPU& cpu) {
        std::string brand = ReadProcessOutput("sysctl", {"-n", "machdep.cpu.brand_string"});
        cpu.Name = Trim(brand.substr(0, brand.find('@')));
        if (auto max = ParseUInt32(ReadProcessOutput("sysctl", {"-n", "hw.cpufrequency_max"})))
            cpu.MaxClockSpeed = *max / 1000000;
        if (auto now = ParseUInt32(ReadProcessOutput("sysctl", {"-n", "hw.cpufrequency"})))
            cpu.CurrentClockSpeed = *now / 1000000;
    };
    auto fillLevel = [this](CPU& cpu, const std::string& prefix) {
        cpu.L1InstructionCacheSize = SysctlUInt32(prefix + "l1icachesize", cpu.L1InstructionCacheSize);
        cpu.L1DataCacheSize = SysctlUInt32(prefix + "l1dcachesize", cpu.L1DataCacheSize);
        cpu.L2CacheSize = SysctlUInt32(prefix + "l2cachesize", cpu.L2CacheSize);
        cpu.L3CacheSize = SysctlUInt32(prefix + "l3cachesize", cpu.L3CacheSize);
        cpu.NumberOfCores = SysctlUInt32(prefix + "physicalcpu", cpu.NumberOfCores);
        cpu.NumberOfLogicalProcessors = SysctlUInt32(prefix + "logicalcpu", cpu.NumberOfLogicalProcessors);
    };

    std::vector<CPU> cpus;
    if (levels && *levels > 1) {
        for (std::uint32_t i = 0; i < *levels; ++i) {
            std::string level = "perflevel" + std::to_string(i);
            CPU cpu;
            cpu.Caption = std::to_string(i);
            cpu.Description = level;
            fillCommon(cpu);
            fillLevel(cpu, "hw." + level + ".");
            cpus.push_back(std::move(cpu));
        }
    } else {
        CPU cpu;
        fillCommon(cpu);
        fillLevel(cpu, "hw.");
        cpus.push_back(std::move(cpu));
    }
    return cpus;
}

std::vector<Memory> PlatformHardwareInfo::GetMemoryList() {
    std::vector<Memory> memoryList;
    std::optional<Memory> memory;
    RunSystemProfiler("SPMemoryDataType", [&](std::string_view raw) {
        std::string line = Trim(raw);
        auto words = Split(line, " ", true);
        // Intel Macs print "BANK 0/DIMM0:"; a case-sensitive "Bank" would find no module there.
        if (StartsWith(ToUpper(line), "BANK")) {
            if (memory) memoryList.push_back(std::move(*memory));
            memory.emplace();
        }
        if (!memory) return;
        if (StartsWith(line, "Size:") && words.size() == 3) {
            if (auto n = ParseUInt64(words[1])) {
                const auto& unit = words[2];
                int shift = unit == "TB" ? 40 : unit == "GB" ? 30 : unit == "MB" ? 20 : unit == "KB" ? 10 : 0;
                memory->Capacity = *n << shift;
            }
        }
        if (StartsWith(line, "Type:") && words.size() == 2) {
            if (auto ff = ParseFormFactor(words[1])) memory->FormFactor = *ff;
        }
        if (StartsWith(line, "Speed:") && words.size() == 3) SetIfParsed(memory->Speed, ParseUInt32(words[1]));
        if (auto v = ValueAfter(line, "Manufacturer: ")) memory->Manufacturer = *v;
        if (auto v = ValueAfter(line, "Part Number: ")) memory->PartNumber = *v;
        if (auto v = ValueAfter(line, "Serial Number: ")) memory->SerialNumber = *v;
    });
    if (memory) memoryList.push_back(std::move(*memory));
    return memoryList;
}

std::vector<Monitor> PlatformHardwareInfo::GetMonitorList() {
    std::vector<Monitor> monitorList;
    std::optional<Monitor> monitor;
    RunSystemProfiler("SPDisplaysDataType", [&](std::string_view raw) {
        std::size_t indent = LeadingBlanks(raw);
        std::string line = Trim(raw);
        if (indent == 8) {
            if (monitor) monitorList.push_back(std::move(*monitor));
            monitor.emplace();
            monitor->Caption = monitor->Description = monitor->Name = TrimEndChars(line, ":");
        }
        if (!monitor) return;
        if (auto v = ValueAfter(line, "Display Type: ")) monitor->MonitorType = *v;
    });
    if (monitor) monitorList.push_back(std::move(*monitor));
    return monitorList;
}

std::vector<VideoController> PlatformHardwareInfo::GetVideoControllerList() {
    std::vector<VideoController> videoControllerList;
    std::optional<VideoController> vc;
    auto depth = [](const std::string& rest, std::uint32_t& field) {
        auto parts = Split(rest, "-", true);
        if (parts.size() == 2) SetIfParsed(field, ParseUInt32(Trim(parts[0])));
    };
    RunSystemProfiler("SPDisplaysDataType", [&](std::string_view raw) {
        std::size_t indent = LeadingBlanks(raw);
        std::string line = Trim(raw);
        if (indent == 4) {
            if (vc) videoControllerList.push_back(std::move(*vc));
            vc.emplace();
            vc->Caption = vc->Description = vc->Name = TrimEndChars(line, ":");
        }
        if (!vc) return;
        if (auto v = ValueAfter(line, "Chipset Model: ")) vc->VideoProcessor = *v;
        if (StartsWith(line, "VRAM ")) {
            auto parts = Split(line, ":", true);
            if (parts.size() == 2) {
                if (auto mb = ParseUInt64(Trim(ReplaceAll(parts[1], "MB")))) vc->AdapterRAM = *mb << 20;
            }
        }
        if (auto v = ValueAfter(line, "Vendor: ")) vc->Manufacturer = *v;
        if (auto v = ValueAfter(line, "Resolution: ")) {
            auto parts = Split(*v, " ", true);
            if (parts.size() > 2) {
                SetIfParsed(vc->CurrentHorizontalResolution, ParseUInt32(Trim(parts[0])));
                SetIfParsed(vc->CurrentVerticalResolution, ParseUInt32(Trim(parts[2])));
            }
        }
        if (StartsWith(line, "UI Looks like: ")) {
            auto parts = Split(line, "@", true);
            if (parts.size() == 2) SetIfParsed(vc->CurrentRefreshRate, ParseUInt32(Trim(ReplaceAll(parts[1], "Hz"))));
        }
        if (auto v = ValueAfter(line, "Framebuffer Depth: ")) depth(*v, vc->CurrentBitsPerPixel);
        if (auto v = ValueAfter(line, "Pixel Depth: ")) depth(*v, vc->CurrentBitsPerPixel);
    });
    if (vc) videoControllerList.push_back(std::move(*vc));
    return videoControllerList;
}

std::vector<NetworkAdapter> PlatformHardwareInfo::GetNetworkAdapterList(bool includeBytesPersec,
                                                                        bool includeNetworkAdapterConfiguration, int) {
    return PlatformHardwareInfoBase::GetNetworkAdapterList(includeBytesPersec, includeNetworkAdapterConfiguration,
                                                           1000);
}

std::vector<BIOS> PlatformHardwareInfo::GetBiosList() { return {BIOS{}}; }
std::vector<Keyboard> PlatformHardwareInfo::GetKeyboardList() { return {Keyboard{}}; }
std::vector<Motherboard> PlatformHardwareInfo::GetMotherboardList() { return {Motherboard{}}; }
std::vector<Mouse> PlatformHardwareInfo::GetMouseList() { return {Mouse{}}; }
std::vector<Printer> PlatformHardwareInfo::GetPrinterList() { return {Printer{}}; }
std::vector<SoundDevice> PlatformHardwareInfo::GetSoundDeviceList() { return {SoundDevice{}}; }

} // namespace velquist::hardware::Mac
