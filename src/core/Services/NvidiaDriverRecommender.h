#pragma once
// Which NVIDIA driver the graphics-driver page offers: the maker's web API
// recommends one for the adapter's model number, form factor and installed
// driver; without a valid answer a built-in choice by model number applies.
#include "velquist/platform/Errors.h"
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "velquist/core/Models/DriverItem.h"
#include "velquist/core/Models/NetworkEnum.h"
#include "velquist/core/Utils/S3Presign.h"

namespace velquist::logging {
class Logger;
}

namespace velquist::services {

class DeploymentSettings;
class HttpClient;

using platform::InvalidDataError;

// The service's answer: the driver it recommends and whether the installed one
// must be replaced.
struct NvidiaDriverRecommendation {
    bool NeedStrongUpdate = false;
    models::DriverItem Driver;

    NvidiaDriverRecommendation() = default;
    NvidiaDriverRecommendation(bool needStrongUpdate, models::DriverItem driver)
        : NeedStrongUpdate(needStrongUpdate), Driver(std::move(driver)) {}

    friend bool operator==(const NvidiaDriverRecommendation&, const NvidiaDriverRecommendation&) = default;

    // "NvidiaDriverRecommendation { NeedStrongUpdate = True, Driver = DriverItem { ... } }"
    std::string ToString() const;
};

// What the page offers for one adapter: the driver (none or one) and the
// strong-update flag.
struct DriverOffer {
    std::optional<models::DriverItem> Driver;
    bool NeedStrongUpdate = false;

    friend bool operator==(const DriverOffer&, const DriverOffer&) = default;
};

// Where recommendations and built-in drivers come from. The container fills it
// from the deployment settings; tests point it at local servers.
struct NvidiaDriverSources {
    // The maker's web API per region: "https://host", no trailing "/".
    std::string ApiServerChina;
    std::string ApiServerUSEast;
    std::string ApiServerSouthEast;
    // The vendor's driver download site: "https://host", no trailing "/".
    std::string DriverDownloadSite;
    utils::StorageSettings Storage;
    // The hosts a recommended backup address may name (sub-domains included).
    std::vector<std::string> AllowedDownloadHosts;
    // Empty: the saved server region, read anew at each use.
    std::function<models::NetworkEnum()> Region;
    // One limit over the whole exchange with the web API.
    std::chrono::milliseconds RequestTimeout{8000};
    // Empty: the system clock (pre-signed backup addresses).
    utils::S3Presign::Clock Clock;

    static NvidiaDriverSources From(const DeploymentSettings& settings);
};

class NvidiaDriverRecommender {
public:
    static constexpr std::string_view NvidiaDriverApiPath = "api/drivers/getnvidia";
    static constexpr std::string_view Fallback30SeriesDriverVersion = "566.36";
    static constexpr std::string_view Fallback40SeriesDriverVersion = "610.88";
    static constexpr std::string_view Fallback50SeriesDriverVersion = "610.88";

    // The reply's two check messages, and the warning of a failed request.
    static constexpr std::string_view IncompleteReplyMessage = "服务端返回的 NVIDIA 驱动配置不完整";
    static constexpr std::string_view InvalidReplyMessage = "服务端返回的 NVIDIA 驱动版本或下载地址无效";
    static constexpr std::string_view RequestFailedMessage = "从服务端获取 NVIDIA 驱动配置失败，将使用本地回退版本";

    NvidiaDriverRecommender(std::shared_ptr<const HttpClient> httpClient, NvidiaDriverSources sources);

    const NvidiaDriverSources& Sources() const { return _sources; }

    // The web API's base address for the region: USEast and SouthEast their
    // own server, China and any other value the China server.
    static std::string GetApiHost(const NvidiaDriverSources& sources, models::NetworkEnum network);

    // The region in force now.
    models::NetworkEnum CurrentRegion() const;

    // Every byte of the UTF-8 text but A-Z, a-z, 0-9 and "-._~" as "%XX"
    // (upper-case hexadecimal digits).
    static std::string EscapeDataString(std::string_view text);

    // base + "/" + path + "?gpuNumber=N&isLaptop=true|false&currentVersion=<escaped>"
    static std::string BuildRequestUrl(std::string_view apiHost, int gpuNumber, bool isLaptop,
                                       std::string_view currentVersion);

    // Asks the web API of the region in force. Blocks; never throws: every
    // failure is one warning line on logger and gives none.
    std::optional<NvidiaDriverRecommendation> GetNvidiaDriverRecommendation(int gpuNumber, bool isLaptop,
                                                                            std::string_view currentVersion,
                                                                            const logging::Logger& logger,
                                                                            std::stop_token ct = {}) const;

    // The checks on a reply body in their order. Throws nlohmann's errors for
    // what is no JSON object or has members of the wrong type, InvalidDataError
    // with the check messages for the rest (also for addresses off the
    // allowed hosts).
    NvidiaDriverRecommendation ReadRecommendation(std::string_view body) const;

    // Whether the official address is https on the vendor's download host and
    // the backup address https on the allowed download hosts.
    bool AreDriverHostsAllowed(const models::DriverItem& driver) const;

    // The built-in driver for a model number; none from 6000 up.
    std::optional<models::DriverItem> CreateFallbackDriver(int gpuNumber, bool isLaptop) const;

    // "<version>-notebook|desktop-win10-win11-64bit-international-dch-whql.exe"
    static std::string BuildNvidiaDriverFileName(std::string_view version, bool isLaptop);

    // Two pieces left after splitting at "." and dropping empty pieces, of 3
    // and 2 characters, each a 32-bit integer in the ordinary integer form.
    static bool IsValidDriverVersion(std::string_view version);

    // Present, an absolute URI, scheme https (any letter case).
    static bool IsValidHttpsUrl(std::optional<std::string_view> url);

    // The outcome rule: the recommendation's driver and flag when there is
    // one; else the built-in driver, flagged unless the installed version is
    // the built-in one (letter case ignored); no driver, no flag.
    DriverOffer Decide(const std::optional<NvidiaDriverRecommendation>& recommendation, int gpuNumber, bool isLaptop,
                       std::string_view currentVersion) const;

private:
    std::shared_ptr<const HttpClient> _httpClient;
    NvidiaDriverSources _sources;
};

} // namespace velquist::services
