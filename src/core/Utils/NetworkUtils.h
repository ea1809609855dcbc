#pragma once
// Download URLs by server region: the maker's CDN for China, pre-signed
// cloud-storage GET URLs for the other regions.
#include <string>
#include <string_view>

#include "velquist/core/Models/NetworkEnum.h"
#include "velquist/core/Utils/S3Presign.h"

namespace velquist::utils {

class NetworkUtils {
public:
    // The bucket of every region but South-East Asia; the only one with a CDN.
    static constexpr std::string_view MainBucket = "rezudeziradoz";
    static constexpr std::string_view SouthEastBucket = "zadoziruvorid2";
    // Pre-signed URLs stay valid for 7 days.
    static constexpr std::int64_t DownloadUrlExpiresSeconds = 604800;

    // The CDN base URL for MainBucket (any letter case); "" for other buckets.
    static std::string GetQiniuDomain(const StorageSettings& settings, std::string_view bucket);

    // The URL of an object in the region's storage, or "" when there is none
    // (an unknown region, or China with a bucket that has no CDN).
    static std::string GetDownloadUrl(const StorageSettings& settings, models::NetworkEnum network,
                                      std::string_view bucket, std::string_view objectKey,
                                      const S3Presign::Clock& clock = {});

    // A DNS host name: dot-separated labels of ASCII letters, digits and inner
    // hyphens (a numeric IPv4 address has this form too).
    static bool IsHostName(std::string_view host);

    // "localhost", "::1" or a dotted IPv4 address in 127.0.0.0/8 (as written, no
    // other letter case).
    static bool IsLoopbackHost(std::string_view host);

    // An entry of the deployment's allowed download hosts, any letter case: a
    // host name with at least one dot, or a loopback host. A name without a dot
    // ("com") would allow every host under it.
    static bool IsAllowedHostEntry(std::string_view entry);
};

} // namespace velquist::utils
