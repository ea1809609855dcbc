#pragma once
#include <cstdint>
#include <string>

namespace velquist::hardware {

class Keyboard {
public:
    std::string Caption;
    std::string Description;
    std::string Name;
    std::uint16_t NumberOfFunctionKeys = 0;

    std::string ToString() const;
};

} // namespace velquist::hardware
