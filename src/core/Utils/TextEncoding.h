#pragma once
// UTF-8 / UTF-16 conversion and small text helpers shared by the core services.
#include <string>
#include <string_view>

namespace velquist::utils::text {

// Decodes UTF-8; every invalid or truncated sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Encodes UTF-16; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// True for an empty text or one made only of Unicode white space.
bool IsBlank(std::string_view utf8);

// Appends one code point as UTF-8; the caller passes only valid scalar values.
void AppendUtf8(std::string& out, char32_t codePoint);

// Ordinal comparison that ignores the case of ASCII letters only.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

} // namespace velquist::utils::text
