#include "velquist/core/Utils/NetworkUtils.h"

#include <algorithm>
#include <cctype>

#include "velquist/core/Utils/TextEncoding.h"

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
                                                  DownloadUrlExpiresSeconds, std::nullopt, std::nullopt, false, clock);
    case models::NetworkEnum::SouthEast:
        return S3Presign::GenerateGetPresignedUrl(settings, S3Presign::SouthEastRegion, bucket, objectKey,
                                                  DownloadUrlExpiresSeconds, std::nullopt, std::nullopt, false, clock);
    }
    return {};
}

bool NetworkUtils::IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        const std::string_view label = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (const char c : label) {
            const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!alnum && c != '-') return false;
        }
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

bool NetworkUtils::IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.0/8 in dotted decimal.
    int parts = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t dot = host.find('.', start);
        const std::string_view part = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos) {
            return false;
        }
        if (std::stoi(std::string(part)) > 255) return false;
        if (parts == 0 && part != "127") return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts == 4;
}

bool NetworkUtils::IsAllowedHostEntry(std::string_view entry) {
    std::string lower(entry);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (IsLoopbackHost(lower)) return true;
    return IsHostName(lower) && lower.find('.') != std::string::npos;
}

} // namespace velquist::utils
