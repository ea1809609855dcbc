#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velquist::hardware {

// A four-part version number; build and revision are -1 when absent, so a new
// Version reads as "0.0".
struct Version {
    int Major = 0;
    int Minor = 0;
    int Build = -1;
    int Revision = -1;

    // Two to four dot-separated non-negative 32-bit integers ("22.04", "14.2.1").
    static std::optional<Version> TryParse(std::string_view text);
    std::string ToString() const;
    bool operator==(const Version&) const = default;
};

} // namespace velquist::hardware
