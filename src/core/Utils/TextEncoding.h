#pragma once
// UTF-8 / UTF-16 conversion and small text helpers shared by the core services.
#include <string>
#include <string_view>

#include "velquist/platform/Utf8.h"

namespace velquist::utils::text {

// Decodes UTF-8; every ill-formed part becomes U+FFFD.
inline std::u16string Utf8ToUtf16(std::string_view utf8) { return platform::utf8::ToUtf16(utf8); }

// Encodes UTF-16; a lone surrogate becomes U+FFFD.
inline std::string Utf16ToUtf8(std::u16string_view utf16) { return platform::utf8::FromUtf16(utf16); }

// True for an empty text or one made only of Unicode white space.
bool IsBlank(std::string_view utf8);

// The text without the Unicode white space at both ends.
std::string_view Trim(std::string_view utf8);

// Ordinal comparison that ignores the case of ASCII letters only.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

} // namespace velquist::utils::text
