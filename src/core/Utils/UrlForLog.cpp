#include "velquist/core/Utils/UrlForLog.h"

namespace velquist::utils {
namespace {

bool IsSchemeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

std::string UrlForLog(std::string_view url) {
    std::string out;
    const std::size_t cut = url.find_first_of("?#");
    std::string_view kept = url.substr(0, cut);
    // Drop "user:password@" from the authority.
    const std::size_t schemeEnd = kept.find("://");
    if (schemeEnd != std::string_view::npos) {
        const std::size_t authorityStart = schemeEnd + 3;
        const std::size_t authorityEnd = kept.find('/', authorityStart);
        const std::string_view authority =
            kept.substr(authorityStart, authorityEnd == std::string_view::npos ? std::string_view::npos
                                                                               : authorityEnd - authorityStart);
        const std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            out = std::string(kept.substr(0, authorityStart)) + std::string(kept.substr(authorityStart + at + 1));
            kept = out;
        }
    }
    std::string shown(kept.substr(0, 300));
    for (char& c : shown) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '?';
    }
    if (kept.size() > 300) shown += "...";
    return shown;
}

std::string UrlsInTextForLog(std::string_view text) {
    std::string out;
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t mark = text.find("://", done);
        if (mark == std::string_view::npos) break;
        // The scheme: the letters, digits and "+-." before the mark, from the first letter on.
        std::size_t start = mark;
        while (start > done && IsSchemeCharacter(text[start - 1])) --start;
        while (start < mark && !IsLetter(text[start])) ++start;
        std::size_t end = mark + 3;
        while (end < text.size() && !IsWhiteSpace(text[end])) ++end;
        out.append(text.substr(done, start - done));
        out.append(UrlForLog(text.substr(start, end - start)));
        done = end;
    }
    if (done < text.size()) out.append(text.substr(done));
    return out;
}

} // namespace velquist::utils
