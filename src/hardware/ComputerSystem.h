#pragma once
#include <string>

namespace velquist::hardware {

// The product identity of the machine.
class ComputerSystem {
public:
    std::string Caption;
    std::string Description;
    std::string IdentifyingNumber;
    std::string Name;
    std::string SKUNumber;
    std::string UUID;
    std::string Vendor;
    std::string Version;

    std::string ToString() const;
};

} // namespace velquist::hardware
