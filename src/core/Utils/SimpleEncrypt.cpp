#include "velquist/core/Utils/SimpleEncrypt.h"

#include <cstdint>
#include <vector>

#include <velquist/platform/Errors.h>

#include "velquist/core/Utils/TextEncoding.h"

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

// Standard base64 with padding; white space between characters is ignored.
std::string DecodeBase64(std::string_view text) {
    static const char* const Invalid =
        "The input is not a valid Base-64 string as it contains a non-base 64 character, more than two "
        "padding characters, or an illegal character among the padding characters.";
    std::string symbols;
    symbols.reserve(text.size());
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        symbols += c;
    }
    if (symbols.size() % 4 != 0) throw platform::ArgumentError(Invalid);
    std::size_t padding = 0;
    while (padding < symbols.size() && symbols[symbols.size() - 1 - padding] == '=') ++padding;
    if (padding > 2) throw platform::ArgumentError(Invalid);

    std::string bytes;
    bytes.reserve(symbols.size() / 4 * 3);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < symbols.size() - padding; ++i) {
        const int value = Base64Value(symbols[i]);
        if (value < 0) throw platform::ArgumentError(Invalid);
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return bytes;
}

} // namespace

std::optional<std::u16string> SimpleEncrypt::EncryptDecrypt(std::optional<std::u16string_view> text,
                                                            std::optional<std::u16string_view> key) {
    if (!text) return std::nullopt;
    std::u16string result(*text);
    if (result.empty() || !key || key->empty()) return result;
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = static_cast<char16_t>(result[i] ^ (*key)[i % key->size()]);
    }
    return result;
}

std::u16string SimpleEncrypt::DecryptFromBase64(std::string_view base64Text, std::u16string_view key) {
    std::string standard(base64Text);
    for (char& c : standard) {
        if (c == '_') c = '/';
    }
    const std::u16string scrambled = text::Utf8ToUtf16(DecodeBase64(standard));
    return *EncryptDecrypt(std::u16string_view(scrambled), key);
}

} // namespace velquist::utils
