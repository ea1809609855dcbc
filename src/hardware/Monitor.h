#pragma once
#include <cstdint>
#include <string>

namespace velquist::hardware {

class Monitor {
public:
    std::string Caption;
    std::string Description;
    std::string MonitorManufacturer;
    std::string MonitorType;
    std::string Name;
    std::uint32_t PixelsPerXLogicalInch = 0;
    std::uint32_t PixelsPerYLogicalInch = 0;
    bool Active = false;
    std::string ManufacturerName;
    std::string ProductCodeID;
    std::string SerialNumberID;
    std::string UserFriendlyName;
    std::uint16_t WeekOfManufacture = 0;
    std::uint16_t YearOfManufacture = 0;

    std::string ToString() const;
};

} // namespace velquist::hardware
