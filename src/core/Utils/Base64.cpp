#include "velquist/core/Utils/Base64.h"

#include <cstdint>

namespace velquist::utils {
namespace {

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::optional<std::string> DecodeBase64Text(std::string_view text, bool requireCanonical) {
    std::string symbols;
    symbols.reserve(text.size());
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        symbols += c;
    }
    if (symbols.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < symbols.size() && symbols[symbols.size() - 1 - padding] == '=') ++padding;
    if (padding > 2) return std::nullopt;

    std::string bytes;
    bytes.reserve(symbols.size() / 4 * 3);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < symbols.size() - padding; ++i) {
        const int value = Base64Value(symbols[i]);
        if (value < 0) return std::nullopt;
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    if (requireCanonical && bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
    return bytes;
}

} // namespace velquist::utils
