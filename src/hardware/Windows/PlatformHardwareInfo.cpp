#include "velquist/hardware/Windows/PlatformHardwareInfo.h"

#include <cmath>

#include "velquist/hardware/TextUtil.h"
#include "velquist/platform/Utf8.h"

namespace velquist::hardware::Windows {

namespace {

constexpr const char* SecurityCenterScope = "root\\SecurityCenter2";

std::string DoubleBackslashes(std::string_view text) { return text::ReplaceAll(text, "\\", "\\\\"); }

// A part of an inet_aton address: decimal, octal after a leading 0, hex after 0x.
std::optional<std::uint64_t> ParseAddressPart(std::string_view part) {
    if (part.empty()) return std::nullopt;
    unsigned base = 10;
    if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
        if (part.empty()) return std::nullopt;
    } else if (part.size() > 1 && part[0] == '0') {
        base = 8;
        part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : part) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return value;
}

std::uint32_t ToClockSpeed(std::uint32_t maxClockSpeed, float performance) {
    const float value = static_cast<float>(maxClockSpeed) * (performance / 100.0f);
    if (std::isnan(value) || value < 0.0f) return 0;
    if (value >= 4294967296.0f) return 4294967295u;
    return static_cast<std::uint32_t>(value);
}

std::vector<std::uint16_t> UInt16Array(const WmiValue& value) {
    std::vector<std::uint16_t> result;
    const auto* array = value.TryGet<WmiArray>();
    if (!array) return result;
    for (const auto& item : array->Items) {
        const auto* unit = item.TryGet<std::uint16_t>();
        if (!unit) return {};
        result.push_back(*unit);
    }
    return result;
}

} // namespace

PlatformHardwareInfo::PlatformHardwareInfo(std::unique_ptr<IWmiQueryProvider> wmiQueryProvider,
                                           std::shared_ptr<IWindowsApi> windowsApi)
    : PlatformHardwareInfoBase(SystemSources{}), _memoryStatus(std::make_shared<hardware::MemoryStatus>()),
      _os(std::make_shared<OS>()), _wmiQueryProvider(std::move(wmiQueryProvider)), _windowsApi(std::move(windowsApi)) {
    if (!_wmiQueryProvider) throw platform::ArgumentError("wmiQueryProvider");
    if (!_windowsApi) throw platform::ArgumentError("windowsApi");
    _memoryStatusEx.dwLength = sizeof(MEMORYSTATUSEX);
    GetOs();
}

// ---- value readers ----

std::string PlatformHardwareInfo::GetPropertyString(const WmiValue& obj) {
    const auto* text = obj.TryGet<std::string>();
    return text ? *text : std::string();
}

std::vector<std::string> PlatformHardwareInfo::GetPropertyArray(const WmiValue& obj) {
    std::vector<std::string> result;
    const auto* array = obj.TryGet<WmiArray>();
    if (!array) return result;
    for (const auto& item : array->Items) {
        if (item.IsNull()) continue;
        const auto* text = item.TryGet<std::string>();
        if (!text) return {};
        result.push_back(*text);
    }
    return result;
}

std::string PlatformHardwareInfo::GetStringFromUInt16Array(const std::vector<std::uint16_t>& array) {
    if (array.empty()) return "";
    try {
        std::u16string units(array.begin(), array.end());
        return text::TrimChars(platform::utf8::FromUtf16(units), std::string_view("\0", 1));
    } catch (...) {
        return "";
    }
}

std::optional<IPAddress> PlatformHardwareInfo::TryParseAddress(std::string_view text) {
    if (text.find(':') != std::string_view::npos) {
        IPAddress address;
        if (IPAddress::TryParse(text, address) && address.AddressFamily() == IPAddress::Family::IPv6) return address;
        return std::nullopt;
    }
    auto parts = text::Split(text, ".", true);
    if (parts.empty() || parts.size() > 4) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto part = ParseAddressPart(parts[i]);
        if (!part) return std::nullopt;
        const bool last = i + 1 == parts.size();
        if (!last) {
            if (*part > 255) return std::nullopt;
            value |= static_cast<std::uint32_t>(*part) << (24 - 8 * i);
        } else {
            const unsigned bitsLeft = 32 - 8 * static_cast<unsigned>(i);
            if (bitsLeft < 32 && *part >= (1ull << bitsLeft)) return std::nullopt;
            value |= static_cast<std::uint32_t>(*part);
        }
    }
    return IPAddress::FromIPv4(static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                               static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value));
}

// ---- operating system and memory ----

std::optional<Version> PlatformHardwareInfo::GetOsVersionByRtlGetVersion() {
    OsVersionInfoEx info;
    info.dwOSVersionInfoSize = sizeof(OsVersionInfoEx);
    if (_windowsApi->RtlGetVersion(info) != 0) return std::nullopt;
    Version version;
    version.Major = static_cast<int>(info.dwMajorVersion);
    version.Minor = static_cast<int>(info.dwMinorVersion);
    version.Build = static_cast<int>(info.dwBuildNumber);
    return version;
}

void PlatformHardwareInfo::GetOs() {
    for (const auto& row :
         _wmiQueryProvider->Query(_managementScope, "SELECT Caption, Version FROM Win32_OperatingSystem")) {
        _os->Name = GetPropertyString(row->Item("Caption"));
        _os->VersionString = GetPropertyString(row->Item("Version"));
        if (auto version = Version::TryParse(_os->VersionString)) _os->Version = *version;
    }
    if (_os->Name.empty()) _os->Name = "Windows";
    if (_os->VersionString.empty()) {
        if (auto version = GetOsVersionByRtlGetVersion()) {
            _os->Version = *version;
            _os->VersionString = version->ToString();
        }
    }
}

std::shared_ptr<OS> PlatformHardwareInfo::GetOperatingSystem() { return _os; }

std::shared_ptr<hardware::MemoryStatus> PlatformHardwareInfo::GetMemoryStatus() {
    if (_windowsApi->GlobalMemoryStatusEx(_memoryStatusEx)) {
        _memoryStatus->TotalPhysical = _memoryStatusEx.ullTotalPhys;
        _memoryStatus->AvailablePhysical = _memoryStatusEx.ullAvailPhys;
        _memoryStatus->TotalPageFile = _memoryStatusEx.ullTotalPageFile;
        _memoryStatus->AvailablePageFile = _memoryStatusEx.ullAvailPageFile;
        _memoryStatus->TotalVirtual = _memoryStatusEx.ullTotalVirtual;
        _memoryStatus->AvailableVirtual = _memoryStatusEx.ullAvailVirtual;
        _memoryStatus->AvailableExtendedVirtual = _memoryStatusEx.ullAvailExtendedVirtual;
    }
    return _memoryStatus;
}

// ---- notebook flag, batteries, product ----

bool PlatformHardwareInfo::CheckLaptop() {
    try {
        for (const auto& row :
             _wmiQueryProvider->Query(_managementScope, "SELECT PCSystemType FROM Win32_ComputerSystem")) {
            const auto type = GetPropertyValue<std::uint16_t>(row->Item("PCSystemType"));
            return type == 2 || type == 9 || type == 10;
        }
    } catch (const std::exception&) {
        return false;
    }
    return false;
}

std::vector<Battery> PlatformHardwareInfo::GetBatteryList() {
    std::vector<Battery> list;
    for (const auto& row : _wmiQueryProvider->Query(
             _managementScope,
             "SELECT FullChargeCapacity, DesignCapacity, BatteryStatus, EstimatedChargeRemaining, EstimatedRunTime, "
             "ExpectedLife, MaxRechargeTime, TimeOnBattery, TimeToFullCharge FROM Win32_Battery")) {
        Battery battery;
        battery.FullChargeCapacity = GetPropertyValue<std::uint32_t>(row->Item("FullChargeCapacity"));
        battery.DesignCapacity = GetPropertyValue<std::uint32_t>(row->Item("DesignCapacity"));
        battery.BatteryStatus = GetPropertyValue<std::uint16_t>(row->Item("BatteryStatus"));
        battery.EstimatedChargeRemaining = GetPropertyValue<std::uint16_t>(row->Item("EstimatedChargeRemaining"));
        battery.EstimatedRunTime = GetPropertyValue<std::uint32_t>(row->Item("EstimatedRunTime"));
        battery.ExpectedLife = GetPropertyValue<std::uint32_t>(row->Item("ExpectedLife"));
        battery.MaxRechargeTime = GetPropertyValue<std::uint32_t>(row->Item("MaxRechargeTime"));
        battery.TimeOnBattery = GetPropertyValue<std::uint32_t>(row->Item("TimeOnBattery"));
        battery.TimeToFullCharge = GetPropertyValue<std::uint32_t>(row->Item("TimeToFullCharge"));
        list.push_back(std::move(battery));
    }
    return list;
}

std::vector<ComputerSystem> PlatformHardwareInfo::GetComputerSystemList() {
    std::vector<ComputerSystem> list;
    for (const auto& row : _wmiQueryProvider->Query(
             _managementScope, "SELECT Caption, Description, IdentifyingNumber, Name, SKUNumber, UUID, Vendor, Version "
                               "FROM Win32_ComputerSystemProduct")) {
        ComputerSystem system;
        system.Caption = GetPropertyString(row->Item("Caption"));
        system.Description = GetPropertyString(row->Item("Description"));
        system.IdentifyingNumber = GetPropertyString(row->Item("IdentifyingNumber"));
        system.Name = GetPropertyString(row->Item("Name"));
        system.SKUNumber = GetPropertyString(row->Item("SKUNumber"));
        system.UUID = GetPropertyString(row->Item("UUID"));
        system.Vendor = GetPropertyString(row->Item("Vendor"));
        system.Version = GetPropertyString(row->Item("Version"));
        list.push_back(std::move(system));
    }
    return list;
}

// ---- processors ----

std::vector<CpuCore> PlatformHardwareInfo::ReadCoreLoads(std::uint64_t& totalLoad) {
    std::vector<CpuCore> cores;
    try {
        for (const auto& row : _wmiQueryProvider->Query(
                 _managementScope, "SELECT Name, PercentProcessorTime FROM Win32_PerfFormattedData_PerfOS_Processor "
                                   "WHERE Name != '_Total'")) {
            CpuCore core;
            core.Name = GetPropertyString(row->Item("Name"));
            core.PercentProcessorTime = GetPropertyValue<std::uint64_t>(row->Item("PercentProcessorTime"));
            cores.push_back(std::move(core));
        }
        for (const auto& row : _wmiQueryProvider->Query(
                 _managementScope,
                 "SELECT PercentProcessorTime FROM Win32_PerfFormattedData_PerfOS_Processor WHERE Name = '_Total'")) {
            totalLoad = GetPropertyValue<std::uint64_t>(row->Item("PercentProcessorTime"));
        }
    } catch (const std::exception&) {
        // The performance classes may be missing; cores read so far stay.
    }
    return cores;
}

float PlatformHardwareInfo::ReadProcessorPerformance() {
    float performance = 100.0f;
    try {
        auto counter =
            _windowsApi->OpenPerformanceCounter("Processor Information", "% Processor Performance", "_Total");
        // The first sample has nothing to compare with; a counter that has no
        // valid value keeps the last one obtained.
        if (auto value = counter->NextValue()) performance = *value;
        _windowsApi->Sleep(std::chrono::milliseconds(1));
        if (auto value = counter->NextValue()) performance = *value;
    } catch (const std::exception&) {
        // No counter: the clock speed stays at its maximum.
    }
    return performance;
}

std::vector<CPU> PlatformHardwareInfo::GetCpuList(bool includePercentProcessorTime, int,
                                                  bool includePerformanceCounter) {
    std::vector<CPU> list;
    std::vector<CpuCore> cores;
    std::uint64_t totalLoad = 0;
    if (includePercentProcessorTime) {
        cores = ReadCoreLoads(totalLoad);
        if (totalLoad == 0) {
            for (const auto& row :
                 _wmiQueryProvider->Query(_managementScope, "SELECT LoadPercentage FROM Win32_Processor"))
                totalLoad = GetPropertyValue<std::uint16_t>(row->Item("LoadPercentage"));
        }
    }

    const auto& version = _os->Version;
    const bool longQuery = (version.Major == 6 && version.Minor >= 2) || version.Major > 6;
    const std::string processorQuery =
        longQuery ? "SELECT Caption, CurrentClockSpeed, Description, L2CacheSize, L3CacheSize, Manufacturer, "
                    "MaxClockSpeed, Name, NumberOfCores, NumberOfLogicalProcessors, ProcessorId, "
                    "SecondLevelAddressTranslationExtensions, SocketDesignation, VirtualizationFirmwareEnabled, "
                    "VMMonitorModeExtensions FROM Win32_Processor"
                  : "SELECT Caption, CurrentClockSpeed, Description, L2CacheSize, L3CacheSize, Manufacturer, "
                    "MaxClockSpeed, Name, NumberOfCores, NumberOfLogicalProcessors, ProcessorId, SocketDesignation "
                    "FROM Win32_Processor";

    const float performance = includePerformanceCounter ? ReadProcessorPerformance() : 100.0f;

    std::uint32_t l1Instruction = 0;
    std::uint32_t l1Data = 0;
    for (const auto& row : _wmiQueryProvider->Query(
             _managementScope, "SELECT CacheType, MaxCacheSize FROM Win32_CacheMemory WHERE Level = 3")) {
        const std::uint32_t size = GetPropertyValue<std::uint32_t>(row->Item("MaxCacheSize")) * 1024u;
        if (l1Instruction == 0) l1Instruction = size;
        if (l1Data == 0) l1Data = size;
        const auto cacheType = GetPropertyValue<std::uint16_t>(row->Item("CacheType"));
        if (cacheType == 3) l1Instruction = size;
        if (cacheType == 4) l1Data = size;
    }

    for (const auto& row : _wmiQueryProvider->Query(_managementScope, processorQuery)) {
        CPU cpu;
        cpu.MaxClockSpeed = GetPropertyValue<std::uint32_t>(row->Item("MaxClockSpeed"));
        cpu.CurrentClockSpeed = ToClockSpeed(cpu.MaxClockSpeed, performance);
        cpu.Caption = GetPropertyString(row->Item("Caption"));
        cpu.Description = GetPropertyString(row->Item("Description"));
        cpu.Manufacturer = GetPropertyString(row->Item("Manufacturer"));
        cpu.Name = GetPropertyString(row->Item("Name"));
        cpu.ProcessorId = GetPropertyString(row->Item("ProcessorId"));
        cpu.SocketDesignation = GetPropertyString(row->Item("SocketDesignation"));
        cpu.L1InstructionCacheSize = l1Instruction;
        cpu.L1DataCacheSize = l1Data;
        cpu.L2CacheSize = GetPropertyValue<std::uint32_t>(row->Item("L2CacheSize")) * 1024u;
        cpu.L3CacheSize = GetPropertyValue<std::uint32_t>(row->Item("L3CacheSize")) * 1024u;
        cpu.NumberOfCores = GetPropertyValue<std::uint32_t>(row->Item("NumberOfCores"));
        cpu.NumberOfLogicalProcessors = GetPropertyValue<std::uint32_t>(row->Item("NumberOfLogicalProcessors"));
        cpu.PercentProcessorTime = totalLoad;
        cpu.CpuCoreList = cores;
        if (longQuery) {
            cpu.SecondLevelAddressTranslationExtensions =
                GetPropertyValue<bool>(row->Item("SecondLevelAddressTranslationExtensions"));
            cpu.VirtualizationFirmwareEnabled = GetPropertyValue<bool>(row->Item("VirtualizationFirmwareEnabled"));
            cpu.VMMonitorModeExtensions = GetPropertyValue<bool>(row->Item("VMMonitorModeExtensions"));
        }
        list.push_back(std::move(cpu));
    }
    return list;
}

// ---- disks ----

std::vector<Drive> PlatformHardwareInfo::GetDriveList() {
    std::vector<Drive> list;
    for (const auto& diskRow : _wmiQueryProvider->Query(
             _managementScope,
             "SELECT Caption, Description, DeviceID, FirmwareRevision, Index, Manufacturer, MediaType, "
             "Model, Name, Partitions, SerialNumber, Size FROM Win32_DiskDrive")) {
        Drive drive;
        drive.Caption = GetPropertyString(diskRow->Item("Caption"));
        drive.Description = GetPropertyString(diskRow->Item("Description"));
        drive.FirmwareRevision = GetPropertyString(diskRow->Item("FirmwareRevision"));
        drive.Index = GetPropertyValue<std::uint32_t>(diskRow->Item("Index"));
        drive.Manufacturer = GetPropertyString(diskRow->Item("Manufacturer"));
        drive.MediaType = GetPropertyString(diskRow->Item("MediaType"));
        drive.Model = GetPropertyString(diskRow->Item("Model"));
        drive.Name = GetPropertyString(diskRow->Item("Name"));
        drive.Partitions = GetPropertyValue<std::uint32_t>(diskRow->Item("Partitions"));
        drive.SerialNumber = GetPropertyString(diskRow->Item("SerialNumber"));
        drive.Size = GetPropertyValue<std::uint64_t>(diskRow->Item("Size"));

        const std::string diskId = GetPropertyString(diskRow->Item("DeviceID"));
        for (const auto& partitionRow :
             _wmiQueryProvider->Query(_managementScope, "ASSOCIATORS OF {Win32_DiskDrive.DeviceID='" + diskId +
                                                            "'} WHERE AssocClass = Win32_DiskDriveToDiskPartition")) {
            Partition partition;
            partition.Bootable = GetPropertyValue<bool>(partitionRow->Item("Bootable"));
            partition.BootPartition = GetPropertyValue<bool>(partitionRow->Item("BootPartition"));
            partition.PrimaryPartition = GetPropertyValue<bool>(partitionRow->Item("PrimaryPartition"));
            partition.Caption = GetPropertyString(partitionRow->Item("Caption"));
            partition.Description = GetPropertyString(partitionRow->Item("Description"));
            partition.Name = GetPropertyString(partitionRow->Item("Name"));
            partition.DiskIndex = GetPropertyValue<std::uint32_t>(partitionRow->Item("DiskIndex"));
            partition.Index = GetPropertyValue<std::uint32_t>(partitionRow->Item("Index"));
            partition.Size = GetPropertyValue<std::uint64_t>(partitionRow->Item("Size"));
            partition.StartingOffset = GetPropertyValue<std::uint64_t>(partitionRow->Item("StartingOffset"));

            const std::string partitionId = GetPropertyString(partitionRow->Item("DeviceID"));
            for (const auto& volumeRow : _wmiQueryProvider->Query(
                     _managementScope, "ASSOCIATORS OF {Win32_DiskPartition.DeviceID='" + partitionId +
                                           "'} WHERE AssocClass = Win32_LogicalDiskToPartition")) {
                Volume volume;
                volume.Caption = GetPropertyString(volumeRow->Item("Caption"));
                volume.Description = GetPropertyString(volumeRow->Item("Description"));
                volume.FileSystem = GetPropertyString(volumeRow->Item("FileSystem"));
                volume.Name = GetPropertyString(volumeRow->Item("Name"));
                volume.VolumeName = GetPropertyString(volumeRow->Item("VolumeName"));
                volume.VolumeSerialNumber = GetPropertyString(volumeRow->Item("VolumeSerialNumber"));
                volume.Compressed = GetPropertyValue<bool>(volumeRow->Item("Compressed"));
                volume.FreeSpace = GetPropertyValue<std::uint64_t>(volumeRow->Item("FreeSpace"));
                volume.Size = GetPropertyValue<std::uint64_t>(volumeRow->Item("Size"));
                partition.VolumeList.push_back(std::move(volume));
            }
            drive.PartitionList.push_back(std::move(partition));
        }
        list.push_back(std::move(drive));
    }
    return list;
}

// ---- memory modules ----

std::vector<Memory> PlatformHardwareInfo::GetMemoryList() {
    std::vector<Memory> list;
    const bool longQuery = _os->Version.Major >= 10;
    const std::string query =
        longQuery ? "SELECT BankLabel, Capacity, DataWidth, FormFactor, Manufacturer, MaxVoltage, MinVoltage, "
                    "PartNumber, SerialNumber, SMBIOSMemoryType, Speed FROM Win32_PhysicalMemory"
                  : "SELECT BankLabel, Capacity, DataWidth, FormFactor, Manufacturer, PartNumber, SerialNumber, Speed "
                    "FROM Win32_PhysicalMemory";
    for (const auto& row : _wmiQueryProvider->Query(_managementScope, query)) {
        Memory memory;
        memory.BankLabel = GetPropertyString(row->Item("BankLabel"));
        memory.Manufacturer = GetPropertyString(row->Item("Manufacturer"));
        memory.PartNumber = GetPropertyString(row->Item("PartNumber"));
        memory.SerialNumber = GetPropertyString(row->Item("SerialNumber"));
        memory.Capacity = GetPropertyValue<std::uint64_t>(row->Item("Capacity"));
        memory.DataWidth = GetPropertyValue<std::uint16_t>(row->Item("DataWidth"));
        memory.FormFactor = static_cast<FormFactor>(GetPropertyValue<std::uint16_t>(row->Item("FormFactor")));
        memory.Speed = GetPropertyValue<std::uint32_t>(row->Item("Speed"));
        if (longQuery) {
            memory.MaxVoltage = GetPropertyValue<std::uint32_t>(row->Item("MaxVoltage"));
            memory.MinVoltage = GetPropertyValue<std::uint32_t>(row->Item("MinVoltage"));
            memory.MemoryType = static_cast<MemoryType>(GetPropertyValue<std::uint32_t>(row->Item("SMBIOSMemoryType")));
        }
        list.push_back(std::move(memory));
    }
    return list;
}

// ---- network adapters ----

std::vector<NetworkAdapter> PlatformHardwareInfo::GetNetworkAdapterList(bool includeBytesPersec,
                                                                        bool includeNetworkAdapterConfiguration, int) {
    std::vector<NetworkAdapter> list;
    for (const auto& row : _wmiQueryProvider->Query(
             _managementScope,
             "SELECT AdapterType, Caption, Description, DeviceID, MACAddress, Manufacturer, Name, NetConnectionID, "
             "ProductName, Speed, PNPDeviceID FROM Win32_NetworkAdapter WHERE PhysicalAdapter=True AND MACAddress IS "
             "NOT NULL")) {
        NetworkAdapter adapter;
        adapter.AdapterType = GetPropertyString(row->Item("AdapterType"));
        adapter.Caption = GetPropertyString(row->Item("Caption"));
        adapter.Description = GetPropertyString(row->Item("Description"));
        adapter.MACAddress = GetPropertyString(row->Item("MACAddress"));
        adapter.Manufacturer = GetPropertyString(row->Item("Manufacturer"));
        adapter.Name = GetPropertyString(row->Item("Name"));
        adapter.NetConnectionID = GetPropertyString(row->Item("NetConnectionID"));
        adapter.ProductName = GetPropertyString(row->Item("ProductName"));
        adapter.Speed = GetPropertyValue<std::uint64_t>(row->Item("Speed"));

        const std::string pnpDeviceId = GetPropertyString(row->Item("PNPDeviceID"));
        if (!pnpDeviceId.empty()) {
            for (const auto& driverRow :
                 _wmiQueryProvider->Query(_managementScope, "SELECT * FROM Win32_PnPSignedDriver WHERE DeviceID = '" +
                                                                DoubleBackslashes(pnpDeviceId) + "'")) {
                adapter.DriverName = GetPropertyString(driverRow->Item("DeviceName"));
                adapter.DriverVersion = GetPropertyString(driverRow->Item("DriverVersion"));
                adapter.DriverProvider = GetPropertyString(driverRow->Item("Manufacturer"));
                adapter.DriverDate = GetPropertyString(driverRow->Item("DriverDate"));
            }
        }

        if (includeBytesPersec) {
            std::string name = adapter.Name;
            name = text::ReplaceAll(name, "(", "[");
            name = text::ReplaceAll(name, ")", "]");
            name = text::ReplaceAll(name, "#", "_");
            name = text::ReplaceAll(name, "\\", "_");
            name = text::ReplaceAll(name, "/", "_");
            for (const auto& perfRow : _wmiQueryProvider->Query(
                     _managementScope, "SELECT BytesSentPersec, BytesReceivedPersec, CurrentBandwidth FROM "
                                       "Win32_PerfFormattedData_Tcpip_NetworkAdapter WHERE Name = '" +
                                           name + "'")) {
                adapter.BytesSentPersec = GetPropertyValue<std::uint64_t>(perfRow->Item("BytesSentPersec"));
                adapter.BytesReceivedPersec = GetPropertyValue<std::uint64_t>(perfRow->Item("BytesReceivedPersec"));
                if (adapter.Speed == 0 || adapter.Speed == static_cast<std::uint64_t>(INT64_MAX))
                    adapter.Speed = GetPropertyValue<std::uint64_t>(perfRow->Item("CurrentBandwidth"));
            }
        }

        if (includeNetworkAdapterConfiguration) {
            for (const auto& configRow :
                 _wmiQueryProvider->QueryRelated(_managementScope, row, "Win32_NetworkAdapterConfiguration")) {
                const auto appendAll = [&configRow](const char* property, std::vector<IPAddress>& target) {
                    for (const auto& entry : GetPropertyArray(configRow->Item(property)))
                        if (auto address = TryParseAddress(entry)) target.push_back(*address);
                };
                appendAll("DefaultIPGateway", adapter.DefaultIPGatewayList);
                appendAll("DNSServerSearchOrder", adapter.DNSServerSearchOrderList);
                appendAll("IPAddress", adapter.IPAddressList);
                appendAll("IPSubnet", adapter.IPSubnetList);
                const std::string dhcpServer = GetPropertyString(configRow->Item("DHCPServer"));
                if (!dhcpServer.empty()) {
                    if (auto address = TryParseAddress(dhcpServer)) adapter.DHCPServer = *address;
                }
            }
        }
        list.push_back(std::move(adapter));
    }
    return list;
}

// ---- graphics adapters ----

void PlatformHardwareInfo::ReadVideoMemory(VideoController& controller) {
    try {
        auto driver =
            _windowsApi->ReadLocalMachineValue("SYSTEM\\CurrentControlSet\\Enum\\" + controller.PNPDeviceID, "Driver");
        const std::string* driverKey = driver ? std::get_if<std::string>(&driver->Data) : nullptr;
        if (!driverKey || driverKey->empty()) return;
        auto size = _windowsApi->ReadLocalMachineValue("SYSTEM\\CurrentControlSet\\Control\\Class\\" + *driverKey,
                                                       "HardwareInformation.qwMemorySize");
        if (!size || size->Kind != platform::RegistryValueKind::QWord) return;
        const auto* bytes = std::get_if<std::int64_t>(&size->Data);
        if (bytes && *bytes != 0) controller.AdapterRAM = static_cast<std::uint64_t>(*bytes);
    } catch (const platform::NativeError& error) {
        if (!IsAccessDenied(error)) throw;
    }
}

std::vector<VideoController> PlatformHardwareInfo::GetVideoControllerList() {
    std::vector<VideoController> list;
    for (const auto& row : _wmiQueryProvider->Query(
             _managementScope,
             "SELECT AdapterCompatibility, AdapterRAM, Caption, CurrentBitsPerPixel, CurrentHorizontalResolution, "
             "CurrentNumberOfColors, CurrentRefreshRate, CurrentVerticalResolution, Description, DriverDate, "
             "DriverVersion, MaxRefreshRate, MinRefreshRate, Name, PNPDeviceID, VideoModeDescription, VideoProcessor "
             "FROM Win32_VideoController")) {
        VideoController controller;
        controller.Manufacturer = GetPropertyString(row->Item("AdapterCompatibility"));
        controller.AdapterRAM = GetPropertyValue<std::uint32_t>(row->Item("AdapterRAM"));
        controller.CurrentBitsPerPixel = GetPropertyValue<std::uint32_t>(row->Item("CurrentBitsPerPixel"));
        controller.CurrentHorizontalResolution =
            GetPropertyValue<std::uint32_t>(row->Item("CurrentHorizontalResolution"));
        controller.CurrentRefreshRate = GetPropertyValue<std::uint32_t>(row->Item("CurrentRefreshRate"));
        controller.CurrentVerticalResolution = GetPropertyValue<std::uint32_t>(row->Item("CurrentVerticalResolution"));
        controller.MaxRefreshRate = GetPropertyValue<std::uint32_t>(row->Item("MaxRefreshRate"));
        controller.MinRefreshRate = GetPropertyValue<std::uint32_t>(row->Item("MinRefreshRate"));
        controller.CurrentNumberOfColors = GetPropertyValue<std::uint64_t>(row->Item("CurrentNumberOfColors"));
        controller.Caption = GetPropertyString(row->Item("Caption"));
        controller.Description = GetPropertyString(row->Item("Description"));
        controller.DriverDate = GetPropertyString(row->Item("DriverDate"));
        controller.DriverVersion = GetPropertyString(row->Item("DriverVersion"));
        controller.Name = GetPropertyString(row->Item("Name"));
        controller.VideoModeDescription = GetPropertyString(row->Item("VideoModeDescription"));
        controller.VideoProcessor = GetPropertyString(row->Item("VideoProcessor"));
        controller.PNPDeviceID = GetPropertyString(row->Item("PNPDeviceID"));
        if (controller.PNPDeviceID.empty()) continue;
        ReadVideoMemory(controller);
        list.push_back(std::move(controller));
    }
    return list;
}

// ---- antivirus products ----

std::vector<Components::AntivirusProduct> PlatformHardwareInfo::GetAntivirusProductList() {
    std::vector<Components::AntivirusProduct> list;
    try {
        for (const auto& row : _wmiQueryProvider->Query(
                 SecurityCenterScope,
                 "SELECT displayName, pathToSignedProductExe, productState FROM AntivirusProduct")) {
            Components::AntivirusProduct product;
            product.DisplayName = GetPropertyString(row->Item("displayName"));
            product.PathToSignedProductExe = GetPropertyString(row->Item("pathToSignedProductExe"));
            product.ProductState = GetPropertyValue<std::uint32_t>(row->Item("productState"));
            list.push_back(std::move(product));
        }
    } catch (const std::exception&) {
        // No security centre (servers, Wine): the products read so far.
    }
    return list;
}

// ---- the operations the program does not call ----

std::vector<BIOS> PlatformHardwareInfo::GetBiosList() {
    std::vector<BIOS> list;
    for (const auto& row : _wmiQueryProvider->Query(
             _managementScope, "SELECT Caption, Description, Manufacturer, Name, ReleaseDate, SerialNumber, "
                               "SoftwareElementID, Version FROM Win32_BIOS")) {
        BIOS bios;
        bios.Caption = GetPropertyString(row->Item("Caption"));
        bios.Description = GetPropertyString(row->Item("Description"));
        bios.Manufacturer = GetPropertyString(row->Item("Manufacturer"));
        bios.Name = GetPropertyString(row->Item("Name"));
        bios.ReleaseDate = GetPropertyString(row->Item("ReleaseDate"));
        bios.SerialNumber = GetPropertyString(row->Item("SerialNumber"));
        bios.SoftwareElementID = GetPropertyString(row->Item("SoftwareElementID"));
        bios.Version = GetPropertyString(row->Item("Version"));
        list.push_back(std::move(bios));
    }
    return list;
}

std::vector<Keyboard> PlatformHardwareInfo::GetKeyboardList() {
    std::vector<Keyboard> list;
    for (const auto& row : _wmiQueryProvider->Query(
             _managementScope, "SELECT Caption, Description, Name, NumberOfFunctionKeys FROM Win32_Keyboard")) {
        Keyboard keyboard;
        keyboard.Caption = GetPropertyString(row->Item("Caption"));
        keyboard.Description = GetPropertyString(row->Item("Description"));
        keyboard.Name = GetPropertyString(row->Item("Name"));
        keyboard.NumberOfFunctionKeys = GetPropertyValue<std::uint16_t>(row->Item("NumberOfFunctionKeys"));
        list.push_back(std::move(keyboard));
    }
    return list;
}

std::vector<Motherboard> PlatformHardwareInfo::GetMotherboardList() {
    std::vector<Motherboard> list;
    for (const auto& row : _wmiQueryProvider->Query(
             _managementScope, "SELECT Manufacturer, Product, SerialNumber FROM Win32_BaseBoard")) {
        Motherboard board;
        board.Manufacturer = GetPropertyString(row->Item("Manufacturer"));
        board.Product = GetPropertyString(row->Item("Product"));
        board.SerialNumber = GetPropertyString(row->Item("SerialNumber"));
        list.push_back(std::move(board));
    }
    return list;
}

std::vector<Mouse> PlatformHardwareInfo::GetMouseList() {
    std::vector<Mouse> list;
    for (const auto& row : _wmiQueryProvider->Query(
             _managementScope,
             "SELECT Caption, Description, Manufacturer, Name, NumberOfButtons FROM Win32_PointingDevice")) {
        Mouse mouse;
        mouse.Caption = GetPropertyString(row->Item("Caption"));
        mouse.Description = GetPropertyString(row->Item("Description"));
        mouse.Manufacturer = GetPropertyString(row->Item("Manufacturer"));
        mouse.Name = GetPropertyString(row->Item("Name"));
        mouse.NumberOfButtons = GetPropertyValue<std::uint8_t>(row->Item("NumberOfButtons"));
        list.push_back(std::move(mouse));
    }
    return list;
}

std::vector<Printer> PlatformHardwareInfo::GetPrinterList() {
    std::vector<Printer> list;
    for (const auto& row : _wmiQueryProvider->Query(
             _managementScope, "SELECT Caption, Default, Description, HorizontalResolution, Local, Name, Network, "
                               "Shared, VerticalResolution FROM Win32_Printer")) {
        Printer printer;
        printer.Caption = GetPropertyString(row->Item("Caption"));
        printer.Default = GetPropertyValue<bool>(row->Item("Default"));
        printer.Description = GetPropertyString(row->Item("Description"));
        printer.HorizontalResolution = GetPropertyValue<std::uint32_t>(row->Item("HorizontalResolution"));
        printer.Local = GetPropertyValue<bool>(row->Item("Local"));
        printer.Name = GetPropertyString(row->Item("Name"));
        printer.Network = GetPropertyValue<bool>(row->Item("Network"));
        printer.Shared = GetPropertyValue<bool>(row->Item("Shared"));
        printer.VerticalResolution = GetPropertyValue<std::uint32_t>(row->Item("VerticalResolution"));
        list.push_back(std::move(printer));
    }
    return list;
}

std::vector<SoundDevice> PlatformHardwareInfo::GetSoundDeviceList() {
    std::vector<SoundDevice> list;
    for (const auto& row : _wmiQueryProvider->Query(
             _managementScope, "SELECT Caption, Description, Manufacturer, Name, ProductName FROM Win32_SoundDevice "
                               "WHERE NOT Manufacturer='Microsoft'")) {
        SoundDevice device;
        device.Caption = GetPropertyString(row->Item("Caption"));
        device.Description = GetPropertyString(row->Item("Description"));
        device.Manufacturer = GetPropertyString(row->Item("Manufacturer"));
        device.Name = GetPropertyString(row->Item("Name"));
        device.ProductName = GetPropertyString(row->Item("ProductName"));
        list.push_back(std::move(device));
    }
    return list;
}

std::vector<Monitor> PlatformHardwareInfo::GetMonitorList() {
    std::vector<Monitor> list;
    for (const auto& row :
         _wmiQueryProvider->Query(_managementScope, "SELECT DeviceId FROM Win32_PnPEntity WHERE PNPClass='Monitor'")) {
        try {
            const std::string id = GetPropertyString(row->Item("DeviceId"));
            Monitor monitor;
            for (const auto& a : _wmiQueryProvider->Query(
                     _managementScope,
                     "SELECT Caption, Description, MonitorManufacturer, MonitorType, Name, PixelsPerXLogicalInch, "
                     "PixelsPerYLogicalInch FROM Win32_DesktopMonitor WHERE PNPDeviceId='" +
                         DoubleBackslashes(id) + "'")) {
                monitor.Caption = GetPropertyString(a->Item("Caption"));
                monitor.Description = GetPropertyString(a->Item("Description"));
                monitor.MonitorManufacturer = GetPropertyString(a->Item("MonitorManufacturer"));
                monitor.MonitorType = GetPropertyString(a->Item("MonitorType"));
                monitor.Name = GetPropertyString(a->Item("Name"));
                monitor.PixelsPerXLogicalInch = GetPropertyValue<std::uint32_t>(a->Item("PixelsPerXLogicalInch"));
                monitor.PixelsPerYLogicalInch = GetPropertyValue<std::uint32_t>(a->Item("PixelsPerYLogicalInch"));
                break;
            }
            for (const auto& b : _wmiQueryProvider->Query(
                     _managementScopeWmi,
                     "SELECT Active, ProductCodeID, SerialNumberID, ManufacturerName, UserFriendlyName, "
                     "WeekOfManufacture, YearOfManufacture FROM WmiMonitorID WHERE InstanceName LIKE '" +
                         text::ReplaceAll(id, "\\", "_") + "%'")) {
                monitor.Active = GetPropertyValue<bool>(b->Item("Active"));
                monitor.ProductCodeID = GetStringFromUInt16Array(UInt16Array(b->Item("ProductCodeID")));
                monitor.UserFriendlyName = GetStringFromUInt16Array(UInt16Array(b->Item("UserFriendlyName")));
                monitor.SerialNumberID = GetStringFromUInt16Array(UInt16Array(b->Item("SerialNumberID")));
                monitor.ManufacturerName = GetStringFromUInt16Array(UInt16Array(b->Item("ManufacturerName")));
                monitor.WeekOfManufacture = GetPropertyValue<std::uint8_t>(b->Item("WeekOfManufacture"));
                monitor.YearOfManufacture = GetPropertyValue<std::uint16_t>(b->Item("YearOfManufacture"));
                break;
            }
            list.push_back(std::move(monitor));
        } catch (const std::exception&) {
            // This monitor is left out; the next one follows.
        }
    }
    return list;
}

} // namespace velquist::hardware::Windows
