#pragma once
// Whole numbers read the way the program's Windows counterpart reads them with
// the ordinary integer style: white space before and after, one leading sign,
// then decimal digits only, and the value must fit.
#include <cstdint>
#include <optional>
#include <string_view>

namespace velquist::utils {

// White space is U+0009 to U+000D and the blank; the signs are "+" and "-".
// None for anything else: an empty text, inner blanks, a decimal point,
// group separators, a value outside the 32-bit range.
std::optional<std::int32_t> TryParseInt32(std::string_view text);

} // namespace velquist::utils
