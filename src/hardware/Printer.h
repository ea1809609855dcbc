#pragma once
#include <cstdint>
#include <string>

namespace velquist::hardware {

class Printer {
public:
    std::string Caption;
    bool Default = false;
    std::string Description;
    std::uint32_t HorizontalResolution = 0;
    bool Local = false;
    std::string Name;
    bool Network = false;
    bool Shared = false;
    std::uint32_t VerticalResolution = 0;

    std::string ToString() const;
};

} // namespace velquist::hardware
