#include "Utils/NetworkUtils.h"

#include <algorithm>
#include <cctype>

#include "Utils/TextEncoding.h"

namespace velquist::utils {

std::string NetworkUtils::GetQiniuDomain(const StorageSettings& settings, std::string_view bucket) {
    std::string lower(bucket);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == MainBucket ? settings.CdnBaseUrl : std::string();
}

std::string NetworkUtils::GetDownloadUrl(const StorageSettings& settings, models::NetworkEnum network,
                                         std::string_view bucket, std::string_view objectKey,
                                         const S3Presign::Clock& clock) {
    switch (network) {
    case models::NetworkEnum::China: {
        std::string base = GetQiniuDomain(settings, bucket);
        if (text::IsBlank(base)) return {};
        while (!base.empty() && base.back() == '/') base.pop_back();
        return base + "/" + S3Presign::EncodeKeyPath(objectKey);
    }
    case models::NetworkEnum::USEast:
        return S3Presign::GenerateGetPresignedUrl(settings, S3Presign::USEastRegion, bucket, objectKey,
                                                  DownloadUrlExpiresSeconds, std::nullopt, std::nullopt, false,
                                                  clock);
    case models::NetworkEnum::SouthEast:
        return S3Presign::GenerateGetPresignedUrl(settings, S3Presign::SouthEastRegion, bucket, objectKey,
                                                  DownloadUrlExpiresSeconds, std::nullopt, std::nullopt, false,
                                                  clock);
    }
    return {};
}

} // namespace velquist::utils
