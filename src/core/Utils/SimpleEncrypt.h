#pragma once
// Unscrambles the storage credentials kept in the deployment settings.
// Works on UTF-16 code units: each unit of the text is combined by exclusive
// or with a unit of the key, the key repeating.
#include <optional>
#include <string>
#include <string_view>

namespace velquist::utils {

class SimpleEncrypt {
public:
    // No text gives no text; an empty text, or a missing or empty key, gives
    // the text unchanged. The operation is its own inverse.
    static std::optional<std::u16string> EncryptDecrypt(std::optional<std::u16string_view> text,
                                                        std::optional<std::u16string_view> key);

    // "_" stands for "/"; then standard base64, UTF-8, and EncryptDecrypt.
    // Throws ArgumentError when the text is not valid base64.
    static std::u16string DecryptFromBase64(std::string_view base64Text, std::u16string_view key);
};

} // namespace velquist::utils
