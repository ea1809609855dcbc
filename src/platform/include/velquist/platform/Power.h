#pragma once
// Windows power schemes: the active scheme and the AC value of one setting in a
// scheme. On Windows the functions come from PowrProf.dll; on Linux a stand-in
// keeps the schemes in <state>/power.json.
//
// Every function gives the result code of the call: 0 on success, else the
// system's error code (Win32 codes on Windows, errno values in the stand-in).
// Root keys are never passed: the calls always use the system's own.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquist::platform {

// A GUID with the memory layout of the Win32 one.
struct Guid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    friend bool operator==(const Guid&, const Guid&) = default;

    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", hex digits in either case, with or
    // without braces; nullopt for any other text.
    static std::optional<Guid> TryParse(std::string_view text) {
        if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
        if (text.size() != 36) return std::nullopt;
        std::array<std::uint8_t, 16> bytes{};
        std::size_t next = 0;
        for (std::size_t i = 0; i < text.size();) {
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                if (text[i] != '-') return std::nullopt;
                ++i;
                continue;
            }
            const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes[next++] = static_cast<std::uint8_t>(hi * 16 + lo);
            i += 2;
        }
        Guid guid;
        guid.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                     (std::uint32_t{bytes[2]} << 8) | bytes[3];
        guid.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
        guid.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
        for (std::size_t i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
        return guid;
    }

    // Lower-case digits, no braces.
    std::string ToString() const {
        static constexpr char digits[] = "0123456789abcdef";
        std::string out;
        auto put = [&](std::uint64_t value, int hexDigits) {
            for (int shift = (hexDigits - 1) * 4; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
        };
        put(Data1, 8);
        out += '-';
        put(Data2, 4);
        out += '-';
        put(Data3, 4);
        out += '-';
        for (std::size_t i = 0; i < 8; ++i) {
            if (i == 2) out += '-';
            put(Data4[i], 2);
        }
        return out;
    }

private:
    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
};

// The active scheme. The system hands the GUID over in a buffer of its own,
// which is freed here whatever happens.
std::uint32_t PowerGetActiveScheme(Guid& scheme);

std::uint32_t PowerSetActiveScheme(const Guid& scheme);

// The AC (plugged-in) value of a setting of a sub-group in a scheme.
std::uint32_t PowerReadACValueIndex(const Guid& scheme, const Guid& subGroup, const Guid& setting,
                                    std::uint32_t& value);

std::uint32_t PowerWriteACValueIndex(const Guid& scheme, const Guid& subGroup, const Guid& setting,
                                     std::uint32_t value);

} // namespace velquist::platform
