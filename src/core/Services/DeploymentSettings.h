#pragma once
// The settings of the installation: "deployment.json" beside the executable,
// read once at start-up into an immutable object that is handed to whoever
// needs it. A missing file, a malformed file, a missing key or a value of the
// wrong form is logged (naming the file and the key, never a secret value) and
// the placeholder is used instead; loading never fails.
#include <filesystem>
#include <string>
#include <vector>

#include "velquist/core/Models/NetworkEnum.h"

namespace velquist::services {

class DeploymentSettings {
public:
    static constexpr const char* FileName = "deployment.json";

    // Every value a placeholder (reserved ".invalid" hosts, keys that are no keys).
    DeploymentSettings();

    // Reads the file; problems are logged through the "DeploymentSettings" logger.
    static DeploymentSettings Load(const std::filesystem::path& file);
    // "deployment.json" in the program folder.
    static DeploymentSettings LoadFromProgramFolder();

    // The maker's web API server: USEast and SouthEast their own, China and any
    // other value the China server. "https://host" without a trailing "/".
    const std::string& ApiServer(models::NetworkEnum region) const;
    const std::string& ApiServerChina() const { return _apiServerChina; }
    const std::string& ApiServerUSEast() const { return _apiServerUSEast; }
    const std::string& ApiServerSouthEast() const { return _apiServerSouthEast; }

    // The CDN's HTTPS origin, without a path.
    const std::string& CdnBaseUrl() const { return _cdnBaseUrl; }

    // The update feed URL of each region.
    const std::string& UpdateFeedUrlChina() const { return _updateFeedChina; }
    const std::string& UpdateFeedUrlUSEast() const { return _updateFeedUSEast; }
    const std::string& UpdateFeedUrlSouthEast() const { return _updateFeedSouthEast; }

    // The domain under which the cloud storage's regional endpoints are named.
    const std::string& StorageEndpointDomain() const { return _storageEndpointDomain; }

    // The graphics vendor's driver download site ("https://host", no trailing
    // "/") and the root of its web site ("https://host/").
    const std::string& DriverDownloadSite() const { return _driverDownloadSite; }
    const std::string& VendorSiteRoot() const { return _vendorSiteRoot; }

    // The staff e-mail suffix with its "@" ("@example.invalid").
    const std::string& StaffEmailSuffix() const { return _staffEmailSuffix; }

    // The storage credentials, scrambled (base64 of 28 and 56 characters, "_"
    // standing for "/" as they are stored), and the 8-letter key string that
    // unscrambles them.
    const std::string& StorageAccessKeyId() const { return _storageAccessKeyId; }
    const std::string& StorageSecretAccessKey() const { return _storageSecretAccessKey; }
    const std::string& StorageKeyString() const { return _storageKeyString; }

    // The update signatures' Ed25519 public key, base64 of 44 characters.
    const std::string& UpdatePublicKey() const { return _updatePublicKey; }
    // The shipped stand-in for that key: it stands for "no key configured".
    static const char* PlaceholderUpdatePublicKey();

    // The download engine's RPC token: an ASCII word without blanks or quotes.
    const std::string& DownloadEngineToken() const { return _downloadEngineToken; }

    // The hosts that downloads may come from (and their sub-domains): host names
    // with at least one dot, or loopback hosts. An empty list in the file allows
    // none; a list without one valid entry gives the placeholders.
    const std::vector<std::string>& AllowedDownloadHosts() const { return _allowedDownloadHosts; }

private:
    class Reader;

    std::string _apiServerChina;
    std::string _apiServerUSEast;
    std::string _apiServerSouthEast;
    std::string _cdnBaseUrl;
    std::string _updateFeedChina;
    std::string _updateFeedUSEast;
    std::string _updateFeedSouthEast;
    std::string _storageEndpointDomain;
    std::string _driverDownloadSite;
    std::string _vendorSiteRoot;
    std::string _staffEmailSuffix;
    std::string _storageAccessKeyId;
    std::string _storageSecretAccessKey;
    std::string _storageKeyString;
    std::string _updatePublicKey;
    std::string _downloadEngineToken;
    std::vector<std::string> _allowedDownloadHosts;
};

} // namespace velquist::services
