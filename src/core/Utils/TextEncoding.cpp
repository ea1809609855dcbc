#include "velquist/core/Utils/TextEncoding.h"

namespace velquist::utils::text {
namespace {

bool IsWhiteSpace(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

} // namespace

bool IsBlank(std::string_view utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        if (!IsWhiteSpace(platform::utf8::NextOrReplacement(utf8, pos))) return false;
    }
    return true;
}

std::string_view Trim(std::string_view utf8) {
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        std::size_t next = begin;
        if (!IsWhiteSpace(platform::utf8::NextOrReplacement(utf8, next))) break;
        begin = next;
    }
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < utf8.size();) {
        if (!IsWhiteSpace(platform::utf8::NextOrReplacement(utf8, pos))) end = pos;
    }
    return utf8.substr(begin, end - begin);
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace velquist::utils::text
