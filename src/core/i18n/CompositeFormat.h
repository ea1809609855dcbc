#pragma once
// The one composite formatter of the program, for texts such as "{0}",
// "Downloading {1:F2}%", "Last refresh: {0:yyyy-MM-dd HH:mm:ss}", with "{{" and
// "}}" for literal braces. A placeholder whose argument is missing stays as it
// stands; malformed text is copied; nothing throws.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace velquist::i18n {

struct DateTime {
    int Year = 1;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

// One argument; std::monostate counts as missing.
using FormatArgument = std::variant<std::monostate, std::string, std::int64_t, std::uint64_t, double, DateTime>;

// The separators of the formatting culture.
struct NumberFormat {
    std::string DecimalSeparator = ".";
    std::string GroupSeparator = ",";
};

// Placeholders: "{index[,alignment][:format]}". Numbers take "F<n>" (fixed
// decimals), "N<n>" (fixed decimals with group separators) and "D<n>" (zero-
// padded integer); dates take a pattern of yyyy, yy, MM, M, dd, d, HH, H, hh,
// h, mm, m, ss, s, f.., tt and quoted literals. Texts ignore the format.
std::string CompositeFormat(std::string_view format, std::span<const FormatArgument> arguments,
                            const NumberFormat& numbers = {});

} // namespace velquist::i18n
