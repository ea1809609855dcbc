#pragma once
#include <string>

#include "velquist/hardware/Version.h"

namespace velquist::hardware {

class OS {
public:
    std::string Name;
    std::string VersionString;
    hardware::Version Version; // reads 0.0 until a back end sets it

    std::string ToString() const;
};

} // namespace velquist::hardware
