#include "velquist/platform/Utf8.h"

namespace velquist::platform::utf8 {

namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && !IsSurrogate(c); }

} // namespace

std::optional<char32_t> Next(std::string_view text, std::size_t& pos) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The lead byte fixes the length and the range of the second byte; the
    // narrower ranges after E0, ED, F0 and F4 are what keep out overlong
    // forms, surrogates and values beyond U+10FFFF.
    std::size_t length = 0;
    char32_t c = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ++pos;
        return std::nullopt;
    }
    std::size_t taken = 1;
    for (; taken < length && pos + taken < text.size(); ++taken) {
        const unsigned char b = byteAt(pos + taken);
        if (b < low || b > high) break;
        c = (c << 6) | (b & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    pos += taken;
    if (taken < length) return std::nullopt;
    return c;
}

char32_t NextOrReplacement(std::string_view text, std::size_t& pos) {
    return Next(text, pos).value_or(ReplacementCharacter);
}

bool IsValid(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();)
        if (!Next(text, pos)) return false;
    return true;
}

std::string Sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (Next(text, pos))
            out.append(text.substr(start, pos - start));
        else
            Append(out, ReplacementCharacter);
    }
    return out;
}

void Append(std::string& out, char32_t c) {
    if (!IsScalarValue(c)) c = ReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (!IsScalarValue(c)) c = ReplacementCharacter;
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) AppendUtf16(out, NextOrReplacement(text, pos));
    return out;
}

std::optional<std::u16string> TryToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = Next(text, pos);
        if (!c) return std::nullopt;
        AppendUtf16(out, *c);
    }
    return out;
}

std::string FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            Append(out, 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else {
            Append(out, unit); // a lone surrogate becomes U+FFFD
        }
    }
    return out;
}

} // namespace velquist::platform::utf8
