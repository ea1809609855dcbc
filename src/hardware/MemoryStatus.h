#pragma once
#include <cstdint>
#include <string>

namespace velquist::hardware {

// The system's memory figures, in bytes.
class MemoryStatus {
public:
    std::uint64_t TotalPhysical = 0;
    std::uint64_t AvailablePhysical = 0;
    std::uint64_t TotalPageFile = 0;
    std::uint64_t AvailablePageFile = 0;
    std::uint64_t TotalVirtual = 0;
    std::uint64_t AvailableVirtual = 0;
    std::uint64_t AvailableExtendedVirtual = 0;

    std::string ToString() const;
};

} // namespace velquist::hardware
