#pragma once
// Ed25519 signature checks of update feeds and installers (OpenSSL 3, one-shot
// verification). Keys and signatures travel as standard base64.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquist::utils {

// Standard base64 with padding; white space between characters is ignored.
// nullopt when the text is not valid base64.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

class Ed25519Verifier {
public:
    static constexpr std::size_t PublicKeySize = 32;
    static constexpr std::size_t SignatureSize = 64;

    // ArgumentError "publicKey" unless the text is base64 of exactly 32 bytes.
    explicit Ed25519Verifier(std::string_view publicKeyBase64);

    // Why the text is not a usable public key, or nullopt when it is one.
    static std::optional<std::string> KeyProblem(std::string_view publicKeyBase64);

    // False for a signature that is not base64 of 64 bytes or does not verify.
    bool Verify(std::string_view data, std::string_view signatureBase64) const;

    // The whole file, read into memory once (mapped where the system can).
    // FileNotFoundError when the file is missing; NativeError when it cannot
    // be read.
    bool VerifyFile(const std::filesystem::path& file, std::string_view signatureBase64) const;

private:
    std::vector<std::uint8_t> _key;
};

} // namespace velquist::utils
