#include "velquist/core/Utils/S3Presign.h"

#include <ctime>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <velquist/platform/Errors.h>

#include "velquist/core/Services/DeploymentSettings.h"
#include "velquist/core/Utils/SimpleEncrypt.h"
#include "velquist/core/Utils/TextEncoding.h"

namespace velquist::utils {
namespace {

std::string FormatUtc(std::chrono::system_clock::time_point when, const char* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when));
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char buffer[32];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &utc);
    return std::string(buffer, length);
}

std::string Unscramble(std::string_view scrambled, std::string_view key) {
    return text::Utf16ToUtf8(SimpleEncrypt::DecryptFromBase64(scrambled, text::Utf8ToUtf16(key)));
}

} // namespace

StorageSettings StorageSettings::From(const services::DeploymentSettings& settings) {
    return StorageSettings{settings.CdnBaseUrl(), settings.StorageEndpointDomain(), settings.StorageAccessKeyId(),
                           settings.StorageSecretAccessKey(), settings.StorageKeyString()};
}

std::string S3Presign::GenerateGetPresignedUrl(const StorageSettings& settings, std::string_view region,
                                               std::string_view bucket, std::string_view objectKey,
                                               std::int64_t expiresSeconds,
                                               const std::optional<std::string>& sessionToken,
                                               const std::optional<std::string>& endpointHost, bool usePathStyle,
                                               const Clock& clock) {
    const std::string accessKeyId = Unscramble(settings.ScrambledAccessKeyId, settings.ScrambleKey);
    const std::string secretAccessKey = Unscramble(settings.ScrambledSecretAccessKey, settings.ScrambleKey);
    return GenerateGetPresignedUrl(settings.StorageEndpointDomain, accessKeyId, secretAccessKey, region, bucket,
                                   objectKey, expiresSeconds, sessionToken, endpointHost, usePathStyle, clock);
}

std::string S3Presign::GenerateGetPresignedUrl(std::string_view endpointDomain, std::string_view accessKeyId,
                                               std::string_view secretAccessKey, std::string_view region,
                                               std::string_view bucket, std::string_view objectKey,
                                               std::int64_t expiresSeconds,
                                               const std::optional<std::string>& sessionToken,
                                               const std::optional<std::string>& endpointHost, bool usePathStyle,
                                               const Clock& clock) {
    if (expiresSeconds < 1 || expiresSeconds > MaxExpiresSeconds) {
        throw platform::ArgumentOutOfRangeError("SigV4 预签名有效期必须在 1..604800 秒内 (Parameter 'expiresSeconds')");
    }

    const auto now = clock ? clock() : std::chrono::system_clock::now();
    const std::string requestTime = FormatUtc(now, "%Y%m%dT%H%M%SZ");
    const std::string dateStamp = FormatUtc(now, "%Y%m%d");

    const std::string scope = dateStamp + "/" + std::string(region) + "/s3/aws4_request";
    const std::string credential = std::string(accessKeyId) + "/" + scope;

    std::string host;
    if (endpointHost) {
        host = *endpointHost;
    } else if (usePathStyle) {
        host = "s3." + std::string(region) + "." + std::string(endpointDomain);
    } else {
        host = std::string(bucket) + ".s3." + std::string(region) + "." + std::string(endpointDomain);
    }

    const std::string canonicalUri =
        usePathStyle ? "/" + UriEncode(bucket) + "/" + EncodeKeyPath(objectKey) : "/" + EncodeKeyPath(objectKey);

    // Parameters in ordinal order of their names.
    std::string query = "X-Amz-Algorithm=AWS4-HMAC-SHA256";
    query += "&X-Amz-Credential=" + UriEncode(credential);
    query += "&X-Amz-Date=" + requestTime;
    query += "&X-Amz-Expires=" + std::to_string(expiresSeconds);
    if (sessionToken && !sessionToken->empty()) query += "&X-Amz-Security-Token=" + UriEncode(*sessionToken);
    query += "&X-Amz-SignedHeaders=host";

    const std::string canonicalRequest =
        "GET\n" + canonicalUri + "\n" + query + "\nhost:" + host + "\n\nhost\nUNSIGNED-PAYLOAD";
    const std::string stringToSign =
        "AWS4-HMAC-SHA256\n" + requestTime + "\n" + scope + "\n" + ToHex(SHA256Hash(canonicalRequest));
    const auto signingKey = GetSignatureKey(secretAccessKey, dateStamp, region, "s3");
    const std::string signature = ToHex(HmacSHA256(signingKey, stringToSign));

    return "https://" + host + canonicalUri + "?" + query + "&X-Amz-Signature=" + signature;
}

std::string S3Presign::UriEncode(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += Hex[b >> 4];
            out += Hex[b & 0xF];
        }
    }
    return out;
}

std::string S3Presign::EncodeKeyPath(std::string_view key) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = key.find('/', start);
        out += UriEncode(key.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

std::vector<std::uint8_t> S3Presign::SHA256Hash(std::string_view data) {
    std::vector<std::uint8_t> digest(SHA256_DIGEST_LENGTH);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw platform::InvalidOperationError("SHA-256 failed.");
    }
    digest.resize(length);
    return digest;
}

std::vector<std::uint8_t> S3Presign::HmacSHA256(const std::vector<std::uint8_t>& key, std::string_view data) {
    std::vector<std::uint8_t> mac(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac.data(), &length) == nullptr) {
        throw platform::InvalidOperationError("HMAC-SHA256 failed.");
    }
    mac.resize(length);
    return mac;
}

std::string S3Presign::ToHex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out += Hex[b >> 4];
        out += Hex[b & 0xF];
    }
    return out;
}

std::vector<std::uint8_t> S3Presign::GetSignatureKey(std::string_view secretKey, std::string_view dateStamp,
                                                     std::string_view regionName, std::string_view serviceName) {
    const std::string first = "AWS4" + std::string(secretKey);
    auto key = HmacSHA256(std::vector<std::uint8_t>(first.begin(), first.end()), dateStamp);
    key = HmacSHA256(key, regionName);
    key = HmacSHA256(key, serviceName);
    return HmacSHA256(key, "aws4_request");
}

} // namespace velquist::utils
