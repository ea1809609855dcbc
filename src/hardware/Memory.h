#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquist::hardware {

// Memory package codes of the platform's physical-memory table.
enum class FormFactor : std::uint32_t {
    UNKNOWN = 0,
    OTHER = 1,
    SIP = 2,
    DIP = 3,
    ZIP = 4,
    SOJ = 5,
    PROPRIETARY = 6,
    SIMM = 7,
    DIMM = 8,
    TSOP = 9,
    PGA = 10,
    RIMM = 11,
    SODIMM = 12,
    SRIMM = 13,
    SMD = 14,
    SSMP = 15,
    QFP = 16,
    TQFP = 17,
    SOIC = 18,
    LCC = 19,
    PLCC = 20,
    BGA = 21,
    FPBGA = 22,
    LGA = 23,
};

enum class MemoryType : std::uint32_t {
    Unknown = 0,
    Other = 1,
    DRAM = 2,
    SynchronousDRAM = 3,
    CacheDRAM = 4,
    EDO = 5,
    EDRAM = 6,
    VRAM = 7,
    SRAM = 8,
    RAM = 9,
    ROM = 10,
    Flash = 11,
    EEPROM = 12,
    FEPROM = 13,
    EPROM = 14,
    CDRAM = 15,
    _3DRAM = 16,
    SDRAM = 17,
    SGRAM = 18,
    RDRAM = 19,
    DDR = 20,
    DDR2 = 21,
    DDR2_FB_DIMM = 22,
    DDR3 = 24,
    FBD2 = 25,
    DDR4 = 26,
    LPDDR = 27,
    LPDDR2 = 28,
    LPDDR3 = 29,
    LPDDR4 = 30,
    LogicalNonVolatileDevice = 31,
    HBM = 32,
    HBM2 = 33,
    DDR5 = 34,
    LPDDR5 = 35,
    HBM3 = 36,
};

// Member name, or the decimal number for a value without a member.
std::string ToString(FormFactor value);
std::string ToString(MemoryType value);
// A member by its exact name.
std::optional<FormFactor> ParseFormFactorName(std::string_view text);
// A member by its exact name, or any value by its number written in decimal.
std::optional<FormFactor> ParseFormFactor(std::string_view text);

// One memory module.
class Memory {
public:
    std::string BankLabel;
    std::uint64_t Capacity = 0;
    std::uint16_t DataWidth = 0;
    hardware::FormFactor FormFactor = hardware::FormFactor::UNKNOWN;
    std::string Manufacturer;
    std::uint32_t MaxVoltage = 0;
    std::uint32_t MinVoltage = 0;
    std::string PartNumber;
    std::string SerialNumber;
    hardware::MemoryType MemoryType = hardware::MemoryType::Unknown;
    std::uint32_t Speed = 0;

    std::string ToString() const;
};

} // namespace velquist::hardware
