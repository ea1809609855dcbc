#pragma once
#include <cstdint>
#include <string>

namespace velquist::hardware {

class Mouse {
public:
    std::string Caption;
    std::string Description;
    std::string Manufacturer;
    std::string Name;
    std::uint8_t NumberOfButtons = 0;

    std::string ToString() const;
};

} // namespace velquist::hardware
