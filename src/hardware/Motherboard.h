#pragma once
#include <string>

namespace velquist::hardware {

class Motherboard {
public:
    std::string Manufacturer;
    std::string Product;
    std::string SerialNumber;

    std::string ToString() const;
};

} // namespace velquist::hardware
