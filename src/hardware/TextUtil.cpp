#include "velquist/hardware/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velquist::hardware::text {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimChars(std::string_view s, std::string_view chars) {
    std::size_t b = 0, e = s.size();
    while (b < e && chars.find(s[b]) != std::string_view::npos) ++b;
    while (e > b && chars.find(s[e - 1]) != std::string_view::npos) --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimEndChars(std::string_view s, std::string_view chars) {
    std::size_t e = s.size();
    while (e > 0 && chars.find(s[e - 1]) != std::string_view::npos) --e;
    return std::string(s.substr(0, e));
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string ToUpper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

bool ContainsIgnoreCase(std::string_view s, std::string_view part) { return Contains(ToUpper(s), ToUpper(part)); }

std::string ReplaceAll(std::string_view s, std::string_view what, std::string_view with) {
    if (what.empty()) return std::string(s);
    std::string r;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = s.find(what, pos);
        if (hit == std::string_view::npos) break;
        r.append(s.substr(pos, hit - pos));
        r.append(with);
        pos = hit + what.size();
    }
    r.append(s.substr(pos));
    return r;
}

std::vector<std::string> Split(std::string_view s, std::string_view separator, bool keepEmpty) {
    return SplitAny(s, {separator}, keepEmpty);
}

std::vector<std::string> SplitAny(std::string_view s, const std::vector<std::string_view>& separators, bool keepEmpty) {
    std::vector<std::string> parts;
    std::size_t start = 0, i = 0;
    auto push = [&](std::string_view part) {
        if (keepEmpty || !part.empty()) parts.emplace_back(part);
    };
    while (i < s.size()) {
        std::size_t matched = 0;
        for (auto sep : separators) {
            if (!sep.empty() && s.substr(i, sep.size()) == sep) {
                matched = sep.size();
                break;
            }
        }
        if (matched) {
            push(s.substr(start, i - start));
            i += matched;
            start = i;
        } else {
            ++i;
        }
    }
    push(s.substr(start));
    return parts;
}

std::vector<std::string> SplitWords(std::string_view s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSpace(s[i])) ++i;
        std::size_t b = i;
        while (i < s.size() && !IsSpace(s[i])) ++i;
        if (i > b) words.emplace_back(s.substr(b, i - b));
    }
    return words;
}

std::vector<std::string> SplitOutputLines(std::string_view s) {
    std::vector<std::string> lines;
    for (auto& part : Split(s, "\n", true)) {
        if (!part.empty() && part.back() == '\r') part.pop_back();
        if (!part.empty()) lines.push_back(std::move(part));
    }
    return lines;
}

std::vector<std::string> SplitFileLines(std::string_view s) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            lines.emplace_back(s.substr(start, i - start));
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < s.size()) lines.emplace_back(s.substr(start));
    return lines;
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view s, std::uint64_t max) {
    std::string t = Trim(s);
    std::string_view v = t;
    bool negative = false;
    if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    if (v.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative && value != 0) return std::nullopt;
    return value;
}

std::optional<double> ParseDecimal(std::string_view s) {
    std::string t = Trim(s);
    std::string cleaned;
    cleaned.reserve(t.size());
    bool seenDigit = false, inIntegerPart = true;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == ',') {
            // Group separators only inside the integer part, after a digit.
            if (!inIntegerPart || !seenDigit) return std::nullopt;
            continue;
        }
        if (c == '.' || c == 'e' || c == 'E') inIntegerPart = false;
        if (c >= '0' && c <= '9') seenDigit = true;
        cleaned.push_back(c);
    }
    std::string_view v = cleaned;
    if (!v.empty() && v[0] == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return value;
}

} // namespace velquist::hardware::text
