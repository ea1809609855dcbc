// Text forms of the record classes and the battery's status texts.
#include <array>

#include "velquist/hardware/Battery.h"
#include "velquist/hardware/BIOS.h"
#include "velquist/hardware/ComputerSystem.h"
#include "velquist/hardware/CPU.h"
#include "velquist/hardware/Drive.h"
#include "velquist/hardware/Keyboard.h"
#include "velquist/hardware/Memory.h"
#include "velquist/hardware/MemoryStatus.h"
#include "velquist/hardware/Monitor.h"
#include "velquist/hardware/Motherboard.h"
#include "velquist/hardware/Mouse.h"
#include "velquist/hardware/NetworkAdapter.h"
#include "velquist/hardware/OS.h"
#include "velquist/hardware/Printer.h"
#include "velquist/hardware/SoundDevice.h"
#include "velquist/hardware/TextForm.h"
#include "velquist/hardware/TextUtil.h"
#include "velquist/hardware/VideoController.h"

namespace velquist::hardware {

TextForm& TextForm::Add(std::string_view name, std::string_view value) {
    _text.append(name).append(": ").append(value).append("\r\n");
    return *this;
}

TextForm& TextForm::Add(std::string_view name, std::uint64_t value) {
    return Add(name, std::string_view(std::to_string(value)));
}

TextForm& TextForm::Add(std::string_view name, bool value) {
    return Add(name, std::string_view(value ? "True" : "False"));
}

std::string OS::ToString() const { return TextForm().Add("Name", Name).Add("Version", VersionString).Str(); }

std::string MemoryStatus::ToString() const {
    return TextForm()
        .Add("TotalPhysical", TotalPhysical)
        .Add("AvailablePhysical", AvailablePhysical)
        .Add("TotalPageFile", TotalPageFile)
        .Add("AvailablePageFile", AvailablePageFile)
        .Add("TotalVirtual", TotalVirtual)
        .Add("AvailableVirtual", AvailableVirtual)
        .Add("AvailableExtendedVirtual", AvailableExtendedVirtual)
        .Str();
}

std::string Battery::BatteryStatusDescription() const {
    if (!_batteryStatusDescription.empty()) return _batteryStatusDescription;
    switch (BatteryStatus) {
    case 1:
        return "The battery is discharging";
    case 2:
        return "The system has access to AC so no battery is being discharged. However, the battery is not "
               "necessarily charging.";
    case 3:
        return "Fully Charged";
    case 4:
        return "Low";
    case 5:
        return "Critical";
    case 6:
        return "Charging";
    case 7:
        return "Charging and High";
    case 8:
        return "Charging and Low";
    case 9:
        return "Charging and Critical";
    case 10:
        return "No battery is installed";
    case 11:
        return "Partially Charged";
    default:
        return "";
    }
}

std::string Battery::ToString() const {
    return TextForm()
        .Add("FullChargeCapacity", FullChargeCapacity)
        .Add("DesignCapacity", DesignCapacity)
        .Add("BatteryStatusDescription", BatteryStatusDescription())
        .Add("EstimatedChargeRemaining", EstimatedChargeRemaining)
        .Add("EstimatedRunTime", EstimatedRunTime)
        .Add("ExpectedLife", ExpectedLife)
        .Add("MaxRechargeTime", MaxRechargeTime)
        .Add("TimeOnBattery", TimeOnBattery)
        .Add("TimeToFullCharge", TimeToFullCharge)
        .Str();
}

std::string BIOS::ToString() const {
    return TextForm()
        .Add("Caption", Caption)
        .Add("Description", Description)
        .Add("Manufacturer", Manufacturer)
        .Add("Name", Name)
        .Add("ReleaseDate", ReleaseDate)
        .Add("SerialNumber", SerialNumber)
        .Add("SoftwareElementID", SoftwareElementID)
        .Add("Version", Version)
        .Str();
}

std::string ComputerSystem::ToString() const {
    return TextForm()
        .Add("Caption", Caption)
        .Add("Description", Description)
        .Add("IdentifyingNumber", IdentifyingNumber)
        .Add("Name", Name)
        .Add("SKUNumber", SKUNumber)
        .Add("UUID", UUID)
        .Add("Vendor", Vendor)
        .Add("Version", Version)
        .Str();
}

std::string CpuCore::ToString() const {
    return TextForm().Add("Name", Name).Add("PercentProcessorTime", PercentProcessorTime).Str();
}

std::string CPU::ToString() const {
    return TextForm()
        .Add("Caption", Caption)
        .Add("CurrentClockSpeed", CurrentClockSpeed)
        .Add("Description", Description)
        .Add("L1InstructionCacheSize", L1InstructionCacheSize)
        .Add("L1DataCacheSize", L1DataCacheSize)
        .Add("L2CacheSize", L2CacheSize)
        .Add("L3CacheSize", L3CacheSize)
        .Add("Manufacturer", Manufacturer)
        .Add("MaxClockSpeed", MaxClockSpeed)
        .Add("Name", Name)
        .Add("NumberOfCores", NumberOfCores)
        .Add("NumberOfLogicalProcessors", NumberOfLogicalProcessors)
        .Add("PercentProcessorTime", PercentProcessorTime)
        .Add("ProcessorId", ProcessorId)
        .Add("SecondLevelAddressTranslationExtensions", SecondLevelAddressTranslationExtensions)
        .Add("SocketDesignation", SocketDesignation)
        .Add("VirtualizationFirmwareEnabled", VirtualizationFirmwareEnabled)
        .Add("VMMonitorModeExtensions", VMMonitorModeExtensions)
        .Str();
}

std::string Drive::ToString() const {
    return TextForm()
        .Add("Caption", Caption)
        .Add("Description", Description)
        .Add("FirmwareRevision", FirmwareRevision)
        .Add("Index", Index)
        .Add("Manufacturer", Manufacturer)
        .Add("MediaType", MediaType)
        .Add("Model", Model)
        .Add("Name", Name)
        .Add("Partitions", Partitions)
        .Add("SerialNumber", SerialNumber)
        .Add("Size", Size)
        .Str();
}

std::string Partition::ToString() const {
    return TextForm()
        .Add("Bootable", Bootable)
        .Add("BootPartition", BootPartition)
        .Add("Caption", Caption)
        .Add("Description", Description)
        .Add("DiskIndex", DiskIndex)
        .Add("Index", Index)
        .Add("Name", Name)
        .Add("PrimaryPartition", PrimaryPartition)
        .Add("Size", Size)
        .Add("StartingOffset", StartingOffset)
        .Str();
}

std::string Volume::ToString() const {
    return TextForm()
        .Add("Caption", Caption)
        .Add("Compressed", Compressed)
        .Add("Description", Description)
        .Add("FileSystem", FileSystem)
        .Add("FreeSpace", FreeSpace)
        .Add("Name", Name)
        .Add("Size", Size)
        .Add("VolumeName", VolumeName)
        .Add("VolumeSerialNumber", VolumeSerialNumber)
        .Str();
}

std::string Keyboard::ToString() const {
    return TextForm()
        .Add("Caption", Caption)
        .Add("Description", Description)
        .Add("Name", Name)
        .Add("NumberOfFunctionKeys", NumberOfFunctionKeys)
        .Str();
}

namespace {

constexpr std::array<const char*, 24> kFormFactorNames = {
    "UNKNOWN", "OTHER", "SIP", "DIP",  "ZIP", "SOJ",  "PROPRIETARY", "SIMM", "DIMM", "TSOP", "PGA",   "RIMM",
    "SODIMM",  "SRIMM", "SMD", "SSMP", "QFP", "TQFP", "SOIC",        "LCC",  "PLCC", "BGA",  "FPBGA", "LGA"};

const char* MemoryTypeName(std::uint32_t v) {
    static constexpr std::array<const char*, 37> names = {
        "Unknown",   "Other",  "DRAM",         "SynchronousDRAM",
        "CacheDRAM", "EDO",    "EDRAM",        "VRAM",
        "SRAM",      "RAM",    "ROM",          "Flash",
        "EEPROM",    "FEPROM", "EPROM",        "CDRAM",
        "_3DRAM",    "SDRAM",  "SGRAM",        "RDRAM",
        "DDR",       "DDR2",   "DDR2_FB_DIMM", nullptr,
        "DDR3",      "FBD2",   "DDR4",         "LPDDR",
        "LPDDR2",    "LPDDR3", "LPDDR4",       "LogicalNonVolatileDevice",
        "HBM",       "HBM2",   "DDR5",         "LPDDR5",
        "HBM3"};
    return v < names.size() ? names[v] : nullptr;
}

} // namespace

std::string ToString(FormFactor value) {
    auto v = static_cast<std::uint32_t>(value);
    return v < kFormFactorNames.size() ? kFormFactorNames[v] : std::to_string(v);
}

std::string ToString(MemoryType value) {
    auto v = static_cast<std::uint32_t>(value);
    const char* name = MemoryTypeName(v);
    return name ? name : std::to_string(v);
}

std::optional<FormFactor> ParseFormFactorName(std::string_view textIn) {
    for (std::size_t i = 0; i < kFormFactorNames.size(); ++i)
        if (textIn == kFormFactorNames[i]) return static_cast<FormFactor>(i);
    return std::nullopt;
}

std::optional<FormFactor> ParseFormFactor(std::string_view textIn) {
    if (auto named = ParseFormFactorName(textIn)) return named;
    // A number names the value of that number, member or not.
    if (auto n = text::ParseUInt32(textIn)) return static_cast<FormFactor>(*n);
    return std::nullopt;
}

std::string Memory::ToString() const {
    return TextForm()
        .Add("BankLabel", BankLabel)
        .Add("Capacity", Capacity)
        .Add("DataWidth", DataWidth)
        .Add("FormFactor", hardware::ToString(FormFactor))
        .Add("Manufacturer", Manufacturer)
        .Add("MaxVoltage", MaxVoltage)
        .Add("MinVoltage", MinVoltage)
        .Add("PartNumber", PartNumber)
        .Add("SerialNumber", SerialNumber)
        .Add("MemoryType", hardware::ToString(MemoryType))
        .Add("Speed", Speed)
        .Str();
}

std::string Monitor::ToString() const {
    return TextForm()
        .Add("Caption", Caption)
        .Add("Description", Description)
        .Add("MonitorManufacturer", MonitorManufacturer)
        .Add("MonitorType", MonitorType)
        .Add("Name", Name)
        .Add("PixelsPerXLogicalInch", PixelsPerXLogicalInch)
        .Add("PixelsPerYLogicalInch", PixelsPerYLogicalInch)
        .Add("Active", Active)
        .Add("ManufacturerName", ManufacturerName)
        .Add("ProductCodeID", ProductCodeID)
        .Add("SerialNumberID", SerialNumberID)
        .Add("UserFriendlyName", UserFriendlyName)
        .Add("WeekOfManufacture", WeekOfManufacture)
        .Add("YearOfManufacture", YearOfManufacture)
        .Str();
}

std::string Motherboard::ToString() const {
    return TextForm().Add("Manufacturer", Manufacturer).Add("Product", Product).Add("SerialNumber", SerialNumber).Str();
}

std::string Mouse::ToString() const {
    return TextForm()
        .Add("Caption", Caption)
        .Add("Description", Description)
        .Add("Manufacturer", Manufacturer)
        .Add("Name", Name)
        .Add("NumberOfButtons", NumberOfButtons)
        .Str();
}

std::string NetworkAdapter::ToString() const {
    return TextForm()
        .Add("AdapterType", AdapterType)
        .Add("Caption", Caption)
        .Add("Description", Description)
        .Add("MACAddress", MACAddress)
        .Add("Manufacturer", Manufacturer)
        .Add("Name", Name)
        .Add("NetConnectionID", NetConnectionID)
        .Add("ProductName", ProductName)
        .Add("Speed", Speed)
        .Add("BytesSentPersec", BytesSentPersec)
        .Add("BytesReceivedPersec", BytesReceivedPersec)
        .Add("DriverName", DriverName)
        .Add("DriverVersion", DriverVersion)
        .Add("DriverProvider", DriverProvider)
        .Add("DriverDate", DriverDate)
        .Str();
}

std::string Printer::ToString() const {
    return TextForm()
        .Add("Caption", Caption)
        .Add("Default", Default)
        .Add("Description", Description)
        .Add("HorizontalResolution", HorizontalResolution)
        .Add("Local", Local)
        .Add("Name", Name)
        .Add("Network", Network)
        .Add("Shared", Shared)
        .Add("VerticalResolution", VerticalResolution)
        .Str();
}

std::string SoundDevice::ToString() const {
    return TextForm()
        .Add("Caption", Caption)
        .Add("Description", Description)
        .Add("Manufacturer", Manufacturer)
        .Add("Name", Name)
        .Add("ProductName", ProductName)
        .Str();
}

std::string VideoController::ToString() const {
    return TextForm()
        .Add("AdapterRAM", AdapterRAM)
        .Add("Caption", Caption)
        .Add("CurrentBitsPerPixel", CurrentBitsPerPixel)
        .Add("CurrentHorizontalResolution", CurrentHorizontalResolution)
        .Add("CurrentNumberOfColors", CurrentNumberOfColors)
        .Add("CurrentRefreshRate", CurrentRefreshRate)
        .Add("CurrentVerticalResolution", CurrentVerticalResolution)
        .Add("Description", Description)
        .Add("DriverDate", DriverDate)
        .Add("DriverVersion", DriverVersion)
        .Add("Manufacturer", Manufacturer)
        .Add("MaxRefreshRate", MaxRefreshRate)
        .Add("MinRefreshRate", MinRefreshRate)
        .Add("Name", Name)
        .Add("VideoModeDescription", VideoModeDescription)
        .Add("VideoProcessor", VideoProcessor)
        .Str();
}

} // namespace velquist::hardware
