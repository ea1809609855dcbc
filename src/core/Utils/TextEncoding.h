#pragma once
// UTF-8 / UTF-16 conversion and the blank test used by the download code.
#include <string>
#include <string_view>

namespace velquist::utils::text {

// Decodes UTF-8; every invalid or truncated sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Encodes UTF-16; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// True for an empty text or one made only of Unicode white space.
bool IsBlank(std::string_view utf8);

} // namespace velquist::utils::text
