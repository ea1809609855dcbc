#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velquist::hardware {

// An IPv4 or IPv6 address value.
class IPAddress {
public:
    enum class Family { IPv4, IPv6 };

    IPAddress() = default; // 0.0.0.0
    static IPAddress FromIPv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    static IPAddress FromIPv6(const std::array<std::uint8_t, 16>& bytes);
    static IPAddress Broadcast() { return FromIPv4(255, 255, 255, 255); }

    // Dotted-quad IPv4 or colon-hex IPv6 text; throws ArgumentError otherwise.
    static IPAddress Parse(std::string_view text);
    static bool TryParse(std::string_view text, IPAddress& result);

    Family AddressFamily() const { return _family; }
    const std::array<std::uint8_t, 16>& Bytes() const { return _bytes; }
    std::string ToString() const;
    bool operator==(const IPAddress&) const = default;

private:
    Family _family = Family::IPv4;
    std::array<std::uint8_t, 16> _bytes{}; // IPv4 uses the first four
};

} // namespace velquist::hardware
