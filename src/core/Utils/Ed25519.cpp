#include "velquist/core/Utils/Ed25519.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include <openssl/evp.h>

#include <velquist/platform/Errors.h>

#include "velquist/core/Utils/Base64.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velquist::utils {

namespace {

std::string PathText(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

bool VerifyRaw(const std::vector<std::uint8_t>& key, const unsigned char* data, std::size_t size,
               std::string_view signatureBase64) {
    const auto signature = DecodeBase64(signatureBase64);
    if (!signature || signature->size() != Ed25519Verifier::SignatureSize) return false;
    std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    static const unsigned char empty = 0;
    return EVP_DigestVerify(context.get(), signature->data(), signature->size(), size == 0 ? &empty : data, size) == 1;
}

#ifndef _WIN32
// A read-only mapping of a whole file; an empty file maps to nothing.
class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& file) {
        _fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (_fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR) throw platform::FileNotFoundError(PathText(file));
            throw platform::NativeError("Cannot open " + PathText(file) + ": " + std::strerror(errno), errno);
        }
        struct stat info {};
        if (::fstat(_fd, &info) != 0) {
            const int error = errno;
            ::close(_fd);
            throw platform::NativeError("Cannot read " + PathText(file) + ": " + std::strerror(error), error);
        }
        if (!S_ISREG(info.st_mode)) {
            ::close(_fd);
            throw platform::FileNotFoundError(PathText(file));
        }
        _size = static_cast<std::size_t>(info.st_size);
        if (_size > 0) {
            void* mapped = ::mmap(nullptr, _size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, _fd, 0);
            if (mapped == MAP_FAILED) {
                const int error = errno;
                ::close(_fd);
                throw platform::NativeError("Cannot map " + PathText(file) + ": " + std::strerror(error), error);
            }
            _data = static_cast<const unsigned char*>(mapped);
            ::madvise(mapped, _size, MADV_SEQUENTIAL);
        }
    }
    ~MappedFile() {
        if (_data != nullptr) ::munmap(const_cast<unsigned char*>(_data), _size);
        if (_fd >= 0) ::close(_fd);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const unsigned char* Data() const { return _data; }
    std::size_t Size() const { return _size; }

private:
    int _fd = -1;
    const unsigned char* _data = nullptr;
    std::size_t _size = 0;
};
#endif

} // namespace

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
    const auto bytes = DecodeBase64Text(text, /*requireCanonical=*/true);
    if (!bytes || bytes->empty()) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::optional<std::string> Ed25519Verifier::KeyProblem(std::string_view publicKeyBase64) {
    if (publicKeyBase64.empty()) return "no update key is configured";
    const auto key = DecodeBase64(publicKeyBase64);
    if (!key) return "the update key is not base64";
    if (key->size() != PublicKeySize) {
        return "the update key is " + std::to_string(key->size()) + " bytes long, not 32";
    }
    std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->data(), key->size()));
    if (!pkey) return "the update key is not an Ed25519 public key";
    return std::nullopt;
}

Ed25519Verifier::Ed25519Verifier(std::string_view publicKeyBase64) {
    if (const auto problem = KeyProblem(publicKeyBase64)) {
        throw platform::ArgumentError("publicKey: " + *problem);
    }
    _key = *DecodeBase64(publicKeyBase64);
}

bool Ed25519Verifier::Verify(std::string_view data, std::string_view signatureBase64) const {
    return VerifyRaw(_key, reinterpret_cast<const unsigned char*>(data.data()), data.size(), signatureBase64);
}

bool Ed25519Verifier::VerifyFile(const std::filesystem::path& file, std::string_view signatureBase64) const {
#ifndef _WIN32
    const MappedFile mapped(file);
    return VerifyRaw(_key, mapped.Data(), mapped.Size(), signatureBase64);
#else
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw platform::FileNotFoundError(PathText(file));
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw platform::NativeError("Cannot read " + PathText(file) + ": " + ec.message(), ec.value());
    std::vector<unsigned char> content(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()))) {
        throw platform::NativeError("Cannot read " + PathText(file), 0);
    }
    return VerifyRaw(_key, content.data(), content.size(), signatureBase64);
#endif
}

} // namespace velquist::utils
