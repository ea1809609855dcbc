#pragma once
// Pre-signed GET URLs for the cloud storage (Signature Version 4, query-string
// authentication; only the host header is signed, the payload is unsigned).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquist::services {
class DeploymentSettings;
} // namespace velquist::services

namespace velquist::utils {

// What the download URLs take from the deployment settings. The two
// credentials stay scrambled here; they are unscrambled at each use.
struct StorageSettings {
    std::string CdnBaseUrl;
    std::string StorageEndpointDomain;
    std::string ScrambledAccessKeyId;
    std::string ScrambledSecretAccessKey;
    std::string ScrambleKey;

    static StorageSettings From(const services::DeploymentSettings& settings);
};

class S3Presign {
public:
    static constexpr std::string_view USEastRegion = "us-east-1";
    static constexpr std::string_view SouthEastRegion = "ap-southeast-1";
    static constexpr std::int64_t MaxExpiresSeconds = 604800;

    // Gives the current UTC time; tests pass a fixed one.
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Unscrambles the stored credentials and calls the full form.
    static std::string GenerateGetPresignedUrl(const StorageSettings& settings, std::string_view region,
                                               std::string_view bucket, std::string_view objectKey,
                                               std::int64_t expiresSeconds = MaxExpiresSeconds,
                                               const std::optional<std::string>& sessionToken = std::nullopt,
                                               const std::optional<std::string>& endpointHost = std::nullopt,
                                               bool usePathStyle = false, const Clock& clock = {});

    // The full form. Without `endpointHost` the host is the regional endpoint
    // under `endpointDomain`. Throws ArgumentOutOfRangeError for an expiry
    // outside 1..604800 seconds.
    static std::string GenerateGetPresignedUrl(std::string_view endpointDomain, std::string_view accessKeyId,
                                               std::string_view secretAccessKey, std::string_view region,
                                               std::string_view bucket, std::string_view objectKey,
                                               std::int64_t expiresSeconds = MaxExpiresSeconds,
                                               const std::optional<std::string>& sessionToken = std::nullopt,
                                               const std::optional<std::string>& endpointHost = std::nullopt,
                                               bool usePathStyle = false, const Clock& clock = {});

    // Every byte outside A-Z a-z 0-9 - . _ ~ of the UTF-8 text as %XX.
    static std::string UriEncode(std::string_view text);
    // UriEncode of each piece between the slashes; the slashes stay.
    static std::string EncodeKeyPath(std::string_view key);

    static std::vector<std::uint8_t> SHA256Hash(std::string_view data);
    static std::vector<std::uint8_t> HmacSHA256(const std::vector<std::uint8_t>& key, std::string_view data);
    static std::string ToHex(const std::vector<std::uint8_t>& bytes);
    static std::vector<std::uint8_t> GetSignatureKey(std::string_view secretKey, std::string_view dateStamp,
                                                     std::string_view regionName, std::string_view serviceName);
};

} // namespace velquist::utils
