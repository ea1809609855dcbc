#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velquist::utils {

// Standard base64 with "=" padding; white space between the symbols is
// ignored. nullopt when the text is not base64. With requireCanonical the
// bits the last symbol carries beyond the data must be zero, as an encoder
// writes them; without it they are ignored. An empty text is empty data.
std::optional<std::string> DecodeBase64Text(std::string_view text, bool requireCanonical);

} // namespace velquist::utils
