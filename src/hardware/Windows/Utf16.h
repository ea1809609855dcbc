#pragma once
#include <string>
#include <string_view>

namespace velquist::hardware::Windows {

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

#if defined(_WIN32)
inline std::wstring ToWide(std::string_view text) {
    auto u = Utf8ToUtf16(text);
    return std::wstring(u.begin(), u.end());
}
inline std::string ToUtf8(std::wstring_view text) {
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}
#endif

} // namespace velquist::hardware::Windows
