#pragma once
#include <cstdint>
#include <string>

namespace velquist::hardware::Components {

// One antivirus product registered with the Windows security center.
class AntivirusProduct {
public:
    std::string DisplayName;
    std::string PathToSignedProductExe;
    std::uint32_t ProductState = 0;
};

} // namespace velquist::hardware::Components
