#include "velquist/core/Utils/Extensions.h"

#include <cmath>
#include <mutex>

#include <velquist/platform/Errors.h>

namespace velquist::utils {

namespace {

std::mutex& CultureMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& CultureSeparator() {
    static std::string separator = ".";
    return separator;
}

using U128 = unsigned __int128;

// The double `value` (finite, >= 0) times 10^decimals, rounded to the nearest
// integer with ties to even, computed exactly: a double is m * 2^e with an
// integer m below 2^53, and 10^15 < 2^50, so m * 10^decimals fits in 128 bits.
U128 ScaleAndRoundHalfEven(double value, int decimals) {
    if (value == 0.0) return 0;
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent); // value = fraction * 2^exponent, fraction in [0.5, 1)
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53; // value = mantissa * 2^exponent exactly

    U128 scaled = mantissa;
    for (int i = 0; i < decimals; ++i) scaled *= 10;

    if (exponent >= 0) {
        // Only reached for quotients far beyond any byte count's; shifting
        // stays within 128 bits for them.
        return scaled << exponent;
    }
    const int shift = -exponent;
    if (shift >= 127) return 0; // far below one unit of the last place
    const U128 quotient = scaled >> shift;
    const U128 remainder = scaled - (quotient << shift);
    const U128 half = U128{1} << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0)) return quotient + 1;
    return quotient;
}

std::string ToDecimalText(U128 value) {
    if (value == 0) return "0";
    std::string digits;
    while (value != 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return digits;
}

} // namespace

std::string FormattingCulture::DecimalSeparator() {
    std::lock_guard lock(CultureMutex());
    return CultureSeparator();
}

void FormattingCulture::SetDecimalSeparator(std::string separator) {
    std::lock_guard lock(CultureMutex());
    CultureSeparator() = std::move(separator);
}

double Extensions::BytesToGB(std::uint64_t bytes) { return static_cast<double>(bytes) / BytesPerGB; }
double Extensions::BytesToMB(std::uint64_t bytes) { return static_cast<double>(bytes) / BytesPerMB; }
double Extensions::BytesToKB(std::uint64_t bytes) { return static_cast<double>(bytes) / BytesPerKB; }

std::string Extensions::BytesToHuman(std::uint64_t bytes, int decimals, std::string_view decimalSeparator) {
    const double count = static_cast<double>(bytes);
    double value = count;
    const char* unit = "B";
    if (count >= BytesPerTB) {
        value = count / BytesPerTB;
        unit = "TB";
    } else if (count >= BytesPerGB) {
        value = count / BytesPerGB;
        unit = "GB";
    } else if (count >= BytesPerMB) {
        value = count / BytesPerMB;
        unit = "MB";
    } else if (count >= BytesPerKB) {
        value = count / BytesPerKB;
        unit = "KB";
    }

    if (decimals < 0 || decimals > 15) {
        throw platform::ArgumentOutOfRangeError(
            "Rounding digits must be between 0 and 15, inclusive. (Parameter 'digits')");
    }

    std::string digits = ToDecimalText(ScaleAndRoundHalfEven(value, decimals));
    if (decimals > 0) {
        const auto needed = static_cast<std::size_t>(decimals) + 1;
        if (digits.size() < needed) digits.insert(0, needed - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), decimalSeparator);
    }
    return digits + " " + unit;
}

std::string Extensions::BytesToHuman(std::uint64_t bytes, int decimals) {
    return BytesToHuman(bytes, decimals, FormattingCulture::DecimalSeparator());
}

} // namespace velquist::utils
