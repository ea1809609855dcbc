#include "velquist/hardware/IPAddress.h"

#include <velquist/platform/Errors.h>

#include <cstdio>
#include <vector>

#include "velquist/hardware/TextUtil.h"

namespace velquist::hardware {

IPAddress IPAddress::FromIPv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IPAddress ip;
    ip._bytes[0] = a;
    ip._bytes[1] = b;
    ip._bytes[2] = c;
    ip._bytes[3] = d;
    return ip;
}

IPAddress IPAddress::FromIPv6(const std::array<std::uint8_t, 16>& bytes) {
    IPAddress ip;
    ip._family = Family::IPv6;
    ip._bytes = bytes;
    return ip;
}

namespace {

bool ParseV4(std::string_view text, std::uint8_t out[4]) {
    auto parts = text::Split(text, ".", true);
    if (parts.size() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        const auto& p = parts[i];
        if (p.empty() || p.size() > 3) return false;
        for (char c : p)
            if (c < '0' || c > '9') return false;
        int v = std::stoi(p);
        if (v > 255) return false;
        out[i] = static_cast<std::uint8_t>(v);
    }
    return true;
}

bool ParseGroups(std::string_view text, std::vector<std::uint16_t>& groups, bool allowV4Tail) {
    if (text.empty()) return true;
    auto parts = text::Split(text, ":", true);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& p = parts[i];
        if (allowV4Tail && i + 1 == parts.size() && text::Contains(p, ".")) {
            std::uint8_t v4[4];
            if (!ParseV4(p, v4)) return false;
            groups.push_back(static_cast<std::uint16_t>(v4[0] << 8 | v4[1]));
            groups.push_back(static_cast<std::uint16_t>(v4[2] << 8 | v4[3]));
            continue;
        }
        if (p.empty() || p.size() > 4) return false;
        unsigned v = 0;
        for (char c : p) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            v = v * 16 + static_cast<unsigned>(d);
        }
        groups.push_back(static_cast<std::uint16_t>(v));
    }
    return true;
}

bool ParseV6(std::string_view text, std::array<std::uint8_t, 16>& out) {
    if (auto pct = text.find('%'); pct != std::string_view::npos) text = text.substr(0, pct); // scope id
    std::vector<std::uint16_t> head, tail;
    auto gap = text.find("::");
    if (gap != std::string_view::npos) {
        if (text.find("::", gap + 1) != std::string_view::npos) return false;
        if (!ParseGroups(text.substr(0, gap), head, false)) return false;
        if (!ParseGroups(text.substr(gap + 2), tail, true)) return false;
        if (head.size() + tail.size() > 7) return false;
    } else {
        if (!ParseGroups(text, head, true) || head.size() != 8) return false;
    }
    std::vector<std::uint16_t> all = head;
    all.resize(8 - tail.size(), 0);
    all.insert(all.end(), tail.begin(), tail.end());
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(all[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(all[i] & 0xFF);
    }
    return true;
}

} // namespace

bool IPAddress::TryParse(std::string_view textIn, IPAddress& result) {
    std::string t = text::Trim(textIn);
    std::uint8_t v4[4];
    if (ParseV4(t, v4)) {
        result = FromIPv4(v4[0], v4[1], v4[2], v4[3]);
        return true;
    }
    std::array<std::uint8_t, 16> v6{};
    if (text::Contains(t, ":") && ParseV6(t, v6)) {
        result = FromIPv6(v6);
        return true;
    }
    return false;
}

IPAddress IPAddress::Parse(std::string_view text) {
    IPAddress ip;
    if (!TryParse(text, ip))
        throw platform::ArgumentError("An invalid IP address was specified: '" + std::string(text) + "'.");
    return ip;
}

std::string IPAddress::ToString() const {
    if (_family == Family::IPv4)
        return std::to_string(_bytes[0]) + "." + std::to_string(_bytes[1]) + "." + std::to_string(_bytes[2]) + "." +
               std::to_string(_bytes[3]);
    std::uint16_t g[8];
    for (int i = 0; i < 8; ++i) g[i] = static_cast<std::uint16_t>(_bytes[2 * i] << 8 | _bytes[2 * i + 1]);
    // The longest run of two or more zero groups becomes "::".
    int bestStart = -1, bestLen = 0;
    for (int i = 0; i < 8;) {
        if (g[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && g[j] == 0) ++j;
        if (j - i > bestLen && j - i >= 2) {
            bestStart = i;
            bestLen = j - i;
        }
        i = j;
    }
    std::string s;
    char buf[8];
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            s += "::";
            i += bestLen - 1;
            continue;
        }
        if (!s.empty() && s.back() != ':') s += ':';
        std::snprintf(buf, sizeof buf, "%x", g[i]);
        s += buf;
    }
    return s;
}

} // namespace velquist::hardware
