#pragma once
#include <cstdint>
#include <string>

namespace velquist::hardware {

// One graphics adapter.
class VideoController {
public:
    std::uint64_t AdapterRAM = 0;
    std::string Caption;
    std::uint32_t CurrentBitsPerPixel = 0;
    std::uint32_t CurrentHorizontalResolution = 0;
    std::uint64_t CurrentNumberOfColors = 0;
    std::uint32_t CurrentRefreshRate = 0;
    std::uint32_t CurrentVerticalResolution = 0;
    std::string Description;
    std::string DriverDate;
    std::string DriverVersion;
    std::string Manufacturer;
    std::uint32_t MaxRefreshRate = 0;
    std::uint32_t MinRefreshRate = 0;
    std::string Name;
    std::string VideoModeDescription;
    std::string VideoProcessor;
    std::string PNPDeviceID;

    std::string ToString() const;
};

} // namespace velquist::hardware
