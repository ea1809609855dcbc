#pragma once
#include <string>

namespace velquist::hardware {

class BIOS {
public:
    std::string Caption;
    std::string Description;
    std::string Manufacturer;
    std::string Name;
    std::string ReleaseDate;
    std::string SerialNumber;
    std::string SoftwareElementID;
    std::string Version;

    std::string ToString() const;
};

} // namespace velquist::hardware
