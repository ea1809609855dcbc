#pragma once
// Memory modules of the given capacities (bytes), as the hardware reader lists them.
#include <cstdint>
#include <vector>

#include "velquist/hardware/Memory.h"

namespace velquist::testsupport {

inline std::vector<hardware::Memory> Modules(const std::vector<std::uint64_t>& capacities) {
    std::vector<hardware::Memory> modules;
    for (std::uint64_t capacity : capacities) {
        hardware::Memory module;
        module.Capacity = capacity;
        modules.push_back(module);
    }
    return modules;
}

} // namespace velquist::testsupport
