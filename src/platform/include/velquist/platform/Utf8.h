#pragma once
// UTF-8 and UTF-16 text for every layer: the one decoder and encoder.
//
// Only well-formed UTF-8 decodes: overlong forms ("C0 AF" for "/"), encoded
// surrogates (U+D800..U+DFFF) and values beyond U+10FFFF are ill-formed. Where
// text is mended rather than refused, each maximal ill-formed part (a stray
// byte, or the start of a sequence cut short) becomes one U+FFFD, as the
// Unicode standard recommends.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velquist::platform::utf8 {

inline constexpr char32_t ReplacementCharacter = 0xFFFD;

// Decodes the character that starts at pos (pos < text.size()) and moves pos
// past it. An ill-formed part gives nullopt and pos moves past that part
// (one byte at least).
std::optional<char32_t> Next(std::string_view text, std::size_t& pos);

// As Next, with U+FFFD for an ill-formed part.
char32_t NextOrReplacement(std::string_view text, std::size_t& pos);

bool IsValid(std::string_view text);

// The text with each ill-formed part replaced by U+FFFD (well-formed text
// comes back unchanged).
std::string Sanitize(std::string_view text);

// Appends one code point; a surrogate or a value beyond U+10FFFF is written as
// U+FFFD.
void Append(std::string& out, char32_t codePoint);
void AppendUtf16(std::u16string& out, char32_t codePoint);

// UTF-8 to UTF-16, each ill-formed part as U+FFFD.
std::u16string ToUtf16(std::string_view text);
// UTF-8 to UTF-16; nullopt when the text is not well-formed.
std::optional<std::u16string> TryToUtf16(std::string_view text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string FromUtf16(std::u16string_view text);

#if defined(_WIN32)
// The same for the wide strings of the Win32 calls (UTF-16 on Windows).
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline std::wstring ToWide(std::string_view text) {
    const std::u16string units = ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}
inline std::optional<std::wstring> TryToWide(std::string_view text) {
    const auto units = TryToUtf16(text);
    if (!units) return std::nullopt;
    return std::wstring(units->begin(), units->end());
}
inline std::string FromWide(std::wstring_view text) {
    return FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}
#endif

} // namespace velquist::platform::utf8
