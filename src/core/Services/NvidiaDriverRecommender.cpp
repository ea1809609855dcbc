#include "velquist/core/Services/NvidiaDriverRecommender.h"

#include <chrono>
#include <memory>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <velquist/platform/Errors.h>

#include "velquist/core/Services/DeploymentSettings.h"
#include "velquist/core/Services/HttpClient.h"
#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/Preferences.h"
#include "velquist/core/Utils/Aria2DownloadRunner.h"
#include "velquist/core/Utils/IntegerText.h"
#include "velquist/core/Utils/NetworkUtils.h"
#include "velquist/core/Utils/TextEncoding.h"

namespace velquist::services {
namespace {

using models::DriverItem;
using models::NetworkEnum;

struct CurlUrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};

// The scheme (lower case) and host of an absolute URI; none when it does not parse.
struct UriParts {
    std::string Scheme;
    std::string Host;
};

std::optional<UriParts> ParseAbsoluteUri(std::string_view text) {
    std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
    if (!url) return std::nullopt;
    const std::string copy(text);
    if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return std::nullopt;
    UriParts parts;
    for (auto [part, target] : {std::pair{CURLUPART_SCHEME, &parts.Scheme}, std::pair{CURLUPART_HOST, &parts.Host}}) {
        char* value = nullptr;
        if (curl_url_get(url.get(), part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
        *target = value;
        curl_free(value);
    }
    for (char& c : parts.Scheme) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return parts;
}

// A member that must be a string or null: absent or null give "", a string
// its trimmed text; any other type fails the JSON reading.
std::string OptionalText(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) return {};
    return std::string(utils::text::Trim(found->get_ref<const std::string&>()));
}

} // namespace

std::string NvidiaDriverRecommendation::ToString() const {
    return std::string("NvidiaDriverRecommendation { NeedStrongUpdate = ") + (NeedStrongUpdate ? "True" : "False") +
           ", Driver = " + Driver.ToString() + " }";
}

NvidiaDriverSources NvidiaDriverSources::From(const DeploymentSettings& settings) {
    NvidiaDriverSources sources;
    sources.ApiServerChina = settings.ApiServerChina();
    sources.ApiServerUSEast = settings.ApiServerUSEast();
    sources.ApiServerSouthEast = settings.ApiServerSouthEast();
    sources.DriverDownloadSite = settings.DriverDownloadSite();
    sources.Storage = utils::StorageSettings::From(settings);
    sources.AllowedDownloadHosts = settings.AllowedDownloadHosts();
    return sources;
}

NvidiaDriverRecommender::NvidiaDriverRecommender(std::shared_ptr<const HttpClient> httpClient,
                                                 NvidiaDriverSources sources)
    : _httpClient(std::move(httpClient)), _sources(std::move(sources)) {}

std::string NvidiaDriverRecommender::GetApiHost(const NvidiaDriverSources& sources, NetworkEnum network) {
    switch (network) {
    case NetworkEnum::USEast:
        return sources.ApiServerUSEast;
    case NetworkEnum::SouthEast:
        return sources.ApiServerSouthEast;
    default:
        return sources.ApiServerChina;
    }
}

NetworkEnum NvidiaDriverRecommender::CurrentRegion() const {
    return _sources.Region ? _sources.Region() : Preferences::GetNetwork();
}

std::string NvidiaDriverRecommender::EscapeDataString(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        }
    }
    return out;
}

std::string NvidiaDriverRecommender::BuildRequestUrl(std::string_view apiHost, int gpuNumber, bool isLaptop,
                                                     std::string_view currentVersion) {
    return std::string(apiHost) + "/" + std::string(NvidiaDriverApiPath) + "?gpuNumber=" + std::to_string(gpuNumber) +
           "&isLaptop=" + (isLaptop ? "true" : "false") + "&currentVersion=" + EscapeDataString(currentVersion);
}

std::optional<NvidiaDriverRecommendation>
NvidiaDriverRecommender::GetNvidiaDriverRecommendation(int gpuNumber, bool isLaptop, std::string_view currentVersion,
                                                       const logging::Logger& logger, std::stop_token ct) const {
    try {
        const auto started = std::chrono::steady_clock::now();
        HttpRequest request;
        request.Url = BuildRequestUrl(GetApiHost(_sources, CurrentRegion()), gpuNumber, isLaptop, currentVersion);
        request.Timeout = _sources.RequestTimeout;
        if (!_httpClient) throw platform::InvalidOperationError("No HTTP client.");
        const HttpResponse response = _httpClient->Send(request, ct);
        if (!response.IsSuccessStatusCode()) {
            throw platform::InvalidOperationError(
                "Response status code does not indicate success: " + std::to_string(response.StatusCode) + ".");
        }
        NvidiaDriverRecommendation recommendation = ReadRecommendation(response.Body);
        // The limit covers the reading of the reply too.
        if (std::chrono::steady_clock::now() - started > _sources.RequestTimeout) {
            throw platform::TimeoutError("The recommendation request took longer than its limit.");
        }
        return recommendation;
    } catch (const std::exception& e) {
        logger.Warn(e, RequestFailedMessage);
    } catch (...) {
        logger.Warn(RequestFailedMessage);
    }
    return std::nullopt;
}

NvidiaDriverRecommendation NvidiaDriverRecommender::ReadRecommendation(std::string_view body) const {
    const nlohmann::json root = nlohmann::json::parse(body);
    if (!root.is_object()) {
        throw nlohmann::json::type_error::create(302, "the reply's root is not an object", &root);
    }
    const auto needStrongUpdate = root.find("needStrongUpdate");
    if (needStrongUpdate == root.end() || !needStrongUpdate->is_boolean()) {
        throw InvalidDataError(std::string(IncompleteReplyMessage));
    }
    if (!root.contains("recommendedVersion") || !root.contains("driver")) {
        throw InvalidDataError(std::string(IncompleteReplyMessage));
    }
    const std::string version = OptionalText(root, "recommendedVersion");
    const nlohmann::json& driver = root.at("driver");
    if (!driver.is_object()) {
        throw nlohmann::json::type_error::create(302, "\"driver\" is not an object", &driver);
    }
    const std::string downloadUrl = OptionalText(driver, "downloadUrl");
    const std::string backupUrl = OptionalText(driver, "backupUrl");
    if (!IsValidDriverVersion(version) || !IsValidHttpsUrl(downloadUrl) || !IsValidHttpsUrl(backupUrl)) {
        throw InvalidDataError(std::string(InvalidReplyMessage));
    }
    DriverItem item(version, downloadUrl, backupUrl);
    if (!AreDriverHostsAllowed(item)) {
        throw InvalidDataError(std::string(InvalidReplyMessage) + " (not on the allowed download hosts)");
    }
    return NvidiaDriverRecommendation(needStrongUpdate->get<bool>(), std::move(item));
}

bool NvidiaDriverRecommender::AreDriverHostsAllowed(const DriverItem& driver) const {
    const auto vendor = ParseAbsoluteUri(_sources.DriverDownloadSite);
    const auto official = ParseAbsoluteUri(driver.DownloadUrl);
    const auto backup = ParseAbsoluteUri(driver.BackupUrl);
    if (!vendor || !official || !backup) return false;
    if (official->Scheme != "https" || backup->Scheme != "https") return false;
    // The official installer comes from the vendor's download host itself.
    if (!utils::text::EqualsIgnoreAsciiCase(official->Host, vendor->Host)) return false;
    if (utils::Aria2DownloadRunner::RefusalReason(driver.DownloadUrl, {vendor->Host})) return false;
    return !utils::Aria2DownloadRunner::RefusalReason(driver.BackupUrl, _sources.AllowedDownloadHosts);
}

std::optional<DriverItem> NvidiaDriverRecommender::CreateFallbackDriver(int gpuNumber, bool isLaptop) const {
    std::string_view version;
    if (gpuNumber < 4000) {
        version = Fallback30SeriesDriverVersion;
    } else if (gpuNumber < 5000) {
        version = Fallback40SeriesDriverVersion;
    } else if (gpuNumber < 6000) {
        version = Fallback50SeriesDriverVersion;
    } else {
        return std::nullopt;
    }
    const std::string fileName = BuildNvidiaDriverFileName(version, isLaptop);
    const std::string downloadUrl = _sources.DriverDownloadSite + "/Windows/" + std::string(version) + "/" + fileName;
    const NetworkEnum region = CurrentRegion();
    const std::string_view bucket =
        region == NetworkEnum::SouthEast ? utils::NetworkUtils::SouthEastBucket : utils::NetworkUtils::MainBucket;
    const std::string backupUrl =
        utils::NetworkUtils::GetDownloadUrl(_sources.Storage, region, bucket, "Driver/" + fileName, _sources.Clock);
    return DriverItem(std::string(version), downloadUrl, backupUrl);
}

std::string NvidiaDriverRecommender::BuildNvidiaDriverFileName(std::string_view version, bool isLaptop) {
    return std::string(version) + "-" + (isLaptop ? "notebook" : "desktop") +
           "-win10-win11-64bit-international-dch-whql.exe";
}

bool NvidiaDriverRecommender::IsValidDriverVersion(std::string_view version) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= version.size()) {
        const std::size_t dot = version.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? version.size() : dot;
        if (end > start) pieces.push_back(version.substr(start, end - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return pieces.size() == 2 && pieces[0].size() == 3 && pieces[1].size() == 2 &&
           utils::TryParseInt32(pieces[0]).has_value() && utils::TryParseInt32(pieces[1]).has_value();
}

bool NvidiaDriverRecommender::IsValidHttpsUrl(std::optional<std::string_view> url) {
    if (!url) return false;
    const auto parts = ParseAbsoluteUri(*url);
    return parts && parts->Scheme == "https";
}

DriverOffer NvidiaDriverRecommender::Decide(const std::optional<NvidiaDriverRecommendation>& recommendation,
                                            int gpuNumber, bool isLaptop, std::string_view currentVersion) const {
    DriverOffer offer;
    if (recommendation) {
        offer.Driver = recommendation->Driver;
        offer.NeedStrongUpdate = recommendation->NeedStrongUpdate;
        return offer;
    }
    offer.Driver = CreateFallbackDriver(gpuNumber, isLaptop);
    // Under the built-in choice any other installed version, a newer one too, raises the flag.
    offer.NeedStrongUpdate = offer.Driver && !utils::text::EqualsIgnoreAsciiCase(currentVersion, offer.Driver->Name);
    return offer;
}

} // namespace velquist::services
