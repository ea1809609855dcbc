#include "velquist/core/Utils/SimpleEncrypt.h"

#include <utility>

#include <velquist/platform/Errors.h>

#include "velquist/core/Utils/Base64.h"
#include "velquist/core/Utils/TextEncoding.h"

namespace velquist::utils {
namespace {

// Standard base64 with padding; white space between characters is ignored.
std::string DecodeBase64(std::string_view text) {
    auto bytes = DecodeBase64Text(text, /*requireCanonical=*/false);
    if (!bytes) {
        throw platform::ArgumentError(
            "The input is not a valid Base-64 string as it contains a non-base 64 character, more than two "
            "padding characters, or an illegal character among the padding characters.");
    }
    return std::move(*bytes);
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
