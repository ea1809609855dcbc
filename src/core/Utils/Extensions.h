#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace velquist::utils {

// The decimal separator of the current formatting culture. The app sets it when
// the user picks a language (and at start-up from the system's number format);
// until then it is ".". Thread-safe.
class FormattingCulture {
public:
    static std::string DecimalSeparator();
    static void SetDecimalSeparator(std::string separator);
};

// Byte counts as gigabytes, megabytes, kilobytes or as text with a unit.
class Extensions {
public:
    static constexpr double BytesPerKB = 1024.0;
    static constexpr double BytesPerMB = 1024.0 * 1024.0;
    static constexpr double BytesPerGB = 1024.0 * 1024.0 * 1024.0;
    static constexpr double BytesPerTB = 1024.0 * 1024.0 * 1024.0 * 1024.0;

    static double BytesToGB(std::uint64_t bytes);
    static double BytesToMB(std::uint64_t bytes);
    static double BytesToKB(std::uint64_t bytes);

    // "1.50 KB": the unit (B, KB, MB, GB, TB) is chosen from the integer count,
    // the quotient rounded to `decimals` places with halves to even, written
    // with exactly that many decimals and the given separator.
    // decimals outside 0..15: ArgumentOutOfRangeError naming "digits".
    static std::string BytesToHuman(std::uint64_t bytes, int decimals, std::string_view decimalSeparator);
    // As above with FormattingCulture's separator.
    static std::string BytesToHuman(std::uint64_t bytes, int decimals = 2);
};

} // namespace velquist::utils
