#pragma once
// Rules of the profile functions that both sides apply themselves.
#include "Text.h"
#include "velquist/platform/Utf8.h"

#include <optional>
#include <string>
#include <string_view>

namespace velquist::platform::detail {

// Cuts text to at most maxUnits UTF-16 code units without splitting a character
// (an ill-formed part counts as the one U+FFFD it reads as).
inline std::string CutToUtf16Units(std::string_view text, std::size_t maxUnits) {
    std::size_t units = 0, i = 0;
    while (i < text.size()) {
        std::size_t next = i;
        const auto c = utf8::Next(text, next);
        const std::size_t need = c && *c >= 0x10000 ? 2 : 1;
        if (units + need > maxUnits) break;
        units += need;
        i = next;
    }
    return std::string(text.substr(0, i));
}

// The default as the read gives it back: trailing blanks dropped, then cut.
inline std::string ProfileDefault(const std::string& defaultValue, std::size_t bufferSize) {
    if (bufferSize == 0) return {};
    std::string result = defaultValue;
    const auto lastNonBlank = result.find_last_not_of(" \t");
    result.erase(lastNonBlank == std::string::npos ? 0 : lastNonBlank + 1);
    return CutToUtf16Units(result, bufferSize - 1);
}

inline bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// false for input that would write a broken file or a line that reads back as
// something else. A missing section is checked by the caller.
inline bool ProfileWriteArgumentsValid(const std::string& section, const std::optional<std::string>& key,
                                       const std::optional<std::string>& value) {
    const std::string_view sectionName = TrimBlanks(section);
    if (sectionName.empty() || HasLineBreak(sectionName) || sectionName.find(']') != std::string_view::npos ||
        !utf8::IsValid(section))
        return false;
    if (key) {
        const std::string_view keyName = TrimBlanks(*key);
        if (keyName.empty() || HasLineBreak(keyName) || keyName.find('=') != std::string_view::npos ||
            keyName.front() == '[' || keyName.front() == ';' || !utf8::IsValid(*key))
            return false;
    }
    return !value || (!HasLineBreak(*value) && utf8::IsValid(*value));
}

} // namespace velquist::platform::detail
