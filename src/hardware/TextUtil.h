#pragma once
// Text helpers shared by the back ends' parsers. Number parsing is locale
// independent on purpose: the tools run with LC_ALL=C, and a user locale with
// decimal commas must not change what "3400.000" means.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquist::hardware::text {

bool IsSpace(char c);
std::string Trim(std::string_view s);
std::string TrimChars(std::string_view s, std::string_view chars);
std::string TrimEndChars(std::string_view s, std::string_view chars);
bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);
bool Contains(std::string_view s, std::string_view part);
bool ContainsIgnoreCase(std::string_view s, std::string_view part);
std::string ToUpper(std::string_view s);
// Every occurrence of `what` replaced by `with` (removed when `with` is empty).
std::string ReplaceAll(std::string_view s, std::string_view what, std::string_view with = {});

// Splits at a separator text; empty parts are kept or dropped as asked.
std::vector<std::string> Split(std::string_view s, std::string_view separator, bool keepEmpty);
// Splits at any of several separator texts (the first that matches at each place).
std::vector<std::string> SplitAny(std::string_view s, const std::vector<std::string_view>& separators, bool keepEmpty);
// Splits at blanks, tabs and other white space, dropping empty parts.
std::vector<std::string> SplitWords(std::string_view s);
// A command's output as lines: split at LF, a CR before the LF goes with it,
// empty lines dropped.
std::vector<std::string> SplitOutputLines(std::string_view s);
// A file's lines: split at CR LF, LF or CR, nothing trimmed or dropped except
// the empty piece after a final line break.
std::vector<std::string> SplitFileLines(std::string_view s);

// Decimal digits with optional white space around them and an optional sign.
// Negative values and values beyond the width do not parse ("-0" is 0).
std::optional<std::uint64_t> ParseUnsigned(std::string_view s, std::uint64_t max);
inline std::optional<std::uint16_t> ParseUInt16(std::string_view s) {
    auto v = ParseUnsigned(s, 0xFFFFu);
    return v ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*v)) : std::nullopt;
}
inline std::optional<std::uint32_t> ParseUInt32(std::string_view s) {
    auto v = ParseUnsigned(s, 0xFFFFFFFFu);
    return v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v)) : std::nullopt;
}
inline std::optional<std::uint64_t> ParseUInt64(std::string_view s) { return ParseUnsigned(s, UINT64_MAX); }
// A floating-point text in the invariant format: optional sign, digits with
// "," group separators, an optional "." fraction and exponent, white space around.
std::optional<double> ParseDecimal(std::string_view s);

// Stores into `field` only when the text parses.
template <typename T>
void SetIfParsed(T& field, const std::optional<T>& value) {
    if (value) field = *value;
}

} // namespace velquist::hardware::text
