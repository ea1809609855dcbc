#pragma once
#include <string>

namespace velquist::hardware {

class SoundDevice {
public:
    std::string Caption;
    std::string Description;
    std::string Manufacturer;
    std::string Name;
    std::string ProductName;

    std::string ToString() const;
};

} // namespace velquist::hardware
