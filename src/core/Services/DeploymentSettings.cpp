#include "velquist/core/Services/DeploymentSettings.h"

#include "velquist/core/Utils/NetworkUtils.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <velquist/platform/KnownFolders.h>

#include "velquist/core/Services/Logging.h"

namespace velquist::services {

namespace {

using Json = nlohmann::json;

// ---------------------------------------------------------------- forms

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// "host" or "host:port".
bool IsAuthority(std::string_view authority) {
    const std::size_t colon = authority.find(':');
    if (colon == std::string_view::npos) return utils::NetworkUtils::IsHostName(authority);
    const std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port) {
        if (!IsAsciiDigit(c)) return false;
    }
    return utils::NetworkUtils::IsHostName(authority.substr(0, colon));
}

bool IsUrlPathText(std::string_view path) {
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '#') return false;
    }
    return true;
}

enum class UrlPath { None, RootOnly, Any, AnyNoTrailingSlash };

// "https://" + host[:port] + a path of the given kind.
bool IsHttpsUrl(std::string_view url, UrlPath path) {
    constexpr std::string_view scheme = "https://";
    if (!url.starts_with(scheme)) return false;
    url.remove_prefix(scheme.size());
    const std::size_t slash = url.find('/');
    const std::string_view authority = url.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : url.substr(slash);
    if (!IsAuthority(authority)) return false;
    switch (path) {
    case UrlPath::None:
        return rest.empty();
    case UrlPath::RootOnly:
        return rest == "/";
    case UrlPath::Any:
        return !rest.empty() && rest != "/" && IsUrlPathText(rest);
    case UrlPath::AnyNoTrailingSlash:
        return rest.empty() ||
               (!rest.ends_with('/') && rest.find('?') == std::string_view::npos && IsUrlPathText(rest));
    }
    return false;
}

bool IsBase64OfLength(std::string_view text, std::size_t length) {
    if (text.size() != length || length % 4 != 0) return false;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const char c = text[i];
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '/') return false;
    }
    return true;
}

// The stored storage credentials: base64 in which "_" may stand for "/".
bool IsStoredCredential(std::string_view text, std::size_t length) {
    std::string standard(text);
    for (char& c : standard) {
        if (c == '_') c = '/';
    }
    return IsBase64OfLength(standard, length);
}

// 44 base64 characters that decode to 32 bytes: 43 characters and one "=".
bool IsEd25519PublicKey(std::string_view text) {
    return IsBase64OfLength(text, 44) && text.ends_with('=') && text[42] != '=';
}

bool IsKeyString(std::string_view text) {
    if (text.size() != 8) return false;
    for (char c : text) {
        if (!IsAsciiLetter(c)) return false;
    }
    return true;
}

bool IsToken(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '"' || c == '\'') return false;
    }
    return true;
}

bool IsEmailSuffix(std::string_view text) {
    return text.size() > 1 && text.front() == '@' && utils::NetworkUtils::IsHostName(text.substr(1));
}

std::string PathText(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

// ---------------------------------------------------------------- placeholders

constexpr const char* PlaceholderApiChina = "https://api-cn.example.invalid";
constexpr const char* PlaceholderApiUSEast = "https://api-us.example.invalid";
constexpr const char* PlaceholderApiSouthEast = "https://api-sea.example.invalid";
constexpr const char* PlaceholderCdn = "https://cdn.example.invalid";
constexpr const char* PlaceholderFeedChina = "https://cdn.example.invalid/Velquist/appcast.xml";
constexpr const char* PlaceholderFeedUSEast = "https://storage-us.example.invalid/Velquist/appcast.xml";
constexpr const char* PlaceholderFeedSouthEast = "https://api-sea.example.invalid/api/Upload/appcast.xml";
constexpr const char* PlaceholderStorageDomain = "storage.example.invalid";
constexpr const char* PlaceholderDriverSite = "https://download.gpu-vendor.invalid";
constexpr const char* PlaceholderVendorRoot = "https://www.gpu-vendor.invalid/";
constexpr const char* PlaceholderEmailSuffix = "@example.invalid";
// base64 of "PLACEHOLDER-ACCESS-ID" and "PLACEHOLDER-SECRET-ACCESS-KEY-NOT-A-SECRET".
constexpr const char* PlaceholderAccessKeyId = "UExBQ0VIT0xERVItQUNDRVNTLUlE";
constexpr const char* PlaceholderSecretAccessKey = "UExBQ0VIT0xERVItU0VDUkVULUFDQ0VTUy1LRVktTk9ULUEtU0VDUkVU";
constexpr const char* PlaceholderKeyString = "PLACEHLD";
// base64 of "PLACEHOLDER-ED25519-PUBLIC-KEY!!".
constexpr const char* PlaceholderPublicKey = "UExBQ0VIT0xERVItRUQyNTUxOS1QVUJMSUMtS0VZISE=";
constexpr const char* PlaceholderToken = "placeholder-token";

std::vector<std::string> PlaceholderHosts() {
    return {"cdn.example.invalid", "storage.example.invalid", "download.gpu-vendor.invalid"};
}

} // namespace

// Reads one file's values into a settings object, logging each problem.
class DeploymentSettings::Reader {
public:
    Reader(const std::filesystem::path& file, DeploymentSettings& target)
        : _file(PathText(file)), _target(target), _logger(logging::GetLogger("DeploymentSettings")) {}

    void Read(const std::filesystem::path& file) {
        std::error_code ec;
        const auto status = std::filesystem::status(file, ec);
        if (!std::filesystem::exists(status)) {
            _logger->Warn("Deployment settings file {Path} was not found; using placeholder values.", _file);
            return;
        }
        std::ifstream in(file, std::ios::binary);
        std::ostringstream buffer;
        if (in) buffer << in.rdbuf();
        if (std::filesystem::is_directory(status) || !in || in.bad()) {
            _logger->Error("Deployment settings file {Path} could not be read; using placeholder values.", _file);
            return;
        }

        Json root;
        try {
            root = Json::parse(std::move(buffer).str());
        } catch (const Json::parse_error& error) {
            // The parser's own text may quote the file's content: give the place only.
            _logger->Error("Deployment settings file {Path} is not valid JSON (error at byte {Byte}); using "
                           "placeholder values.",
                           _file, error.byte);
            return;
        }
        if (!root.is_object()) {
            _logger->Error("Deployment settings file {Path} does not hold a JSON object; using placeholder values.",
                           _file);
            return;
        }

        auto apiServer = [](std::string_view v) { return IsHttpsUrl(v, UrlPath::AnyNoTrailingSlash); };
        auto feed = [](std::string_view v) { return IsHttpsUrl(v, UrlPath::Any); };
        constexpr const char* apiForm = "an HTTPS address without a trailing \"/\"";
        constexpr const char* feedForm = "an HTTPS URL with a path";

        if (const Json* servers = Object(root, "apiServers")) {
            Text(*servers, "apiServers.China", "China", _target._apiServerChina, apiServer, apiForm, false);
            Text(*servers, "apiServers.USEast", "USEast", _target._apiServerUSEast, apiServer, apiForm, false);
            Text(*servers, "apiServers.SouthEast", "SouthEast", _target._apiServerSouthEast, apiServer, apiForm, false);
        }
        Text(
            root, "cdnBaseUrl", "cdnBaseUrl", _target._cdnBaseUrl,
            [](std::string_view v) { return IsHttpsUrl(v, UrlPath::None); }, "an HTTPS origin without a path", false);
        if (const Json* feeds = Object(root, "updateFeeds")) {
            Text(*feeds, "updateFeeds.China", "China", _target._updateFeedChina, feed, feedForm, false);
            Text(*feeds, "updateFeeds.USEast", "USEast", _target._updateFeedUSEast, feed, feedForm, false);
            Text(*feeds, "updateFeeds.SouthEast", "SouthEast", _target._updateFeedSouthEast, feed, feedForm, false);
        }
        Text(root, "storageEndpointDomain", "storageEndpointDomain", _target._storageEndpointDomain,
             &utils::NetworkUtils::IsHostName, "a host name", false);
        Text(
            root, "driverDownloadSite", "driverDownloadSite", _target._driverDownloadSite,
            [](std::string_view v) { return IsHttpsUrl(v, UrlPath::None); }, "an HTTPS origin without a path", false);
        Text(
            root, "vendorSiteRoot", "vendorSiteRoot", _target._vendorSiteRoot,
            [](std::string_view v) { return IsHttpsUrl(v, UrlPath::RootOnly); }, "an HTTPS origin followed by \"/\"",
            false);
        Text(root, "staffEmailSuffix", "staffEmailSuffix", _target._staffEmailSuffix, IsEmailSuffix,
             "\"@\" followed by a domain", false);
        Text(
            root, "storageAccessKeyId", "storageAccessKeyId", _target._storageAccessKeyId,
            [](std::string_view v) { return IsStoredCredential(v, 28); }, "base64 text of 28 characters", true);
        Text(
            root, "storageSecretAccessKey", "storageSecretAccessKey", _target._storageSecretAccessKey,
            [](std::string_view v) { return IsStoredCredential(v, 56); }, "base64 text of 56 characters", true);
        Text(root, "storageKeyString", "storageKeyString", _target._storageKeyString, IsKeyString, "8 ASCII letters",
             true);
        Text(root, "updatePublicKey", "updatePublicKey", _target._updatePublicKey, IsEd25519PublicKey,
             "32 bytes as base64 of 44 characters", false);
        Text(root, "downloadEngineToken", "downloadEngineToken", _target._downloadEngineToken, IsToken,
             "an ASCII word without blanks or quotes", true);
        Hosts(root);
    }

private:
    // A nested object, or null (logged) when it is missing or no object.
    const Json* Object(const Json& parent, const char* key) {
        const auto found = parent.find(key);
        if (found == parent.end()) {
            _logger->Warn("Deployment settings file {Path} has no \"{Key}\"; using placeholder values for it.", _file,
                          key);
            return nullptr;
        }
        if (!found->is_object()) {
            _logger->Error("Deployment settings file {Path}: \"{Key}\" is not a JSON object; using placeholder "
                           "values for it.",
                           _file, key);
            return nullptr;
        }
        return &*found;
    }

    template <typename Check>
    void Text(const Json& parent, const char* name, const char* key, std::string& field, Check check, const char* form,
              bool secret) {
        const auto found = parent.find(key);
        if (found == parent.end()) {
            _logger->Warn("Deployment settings file {Path} has no \"{Key}\"; using the placeholder.", _file, name);
            return;
        }
        if (!found->is_string()) {
            _logger->Error("Deployment settings file {Path}: \"{Key}\" is not a text; using the placeholder.", _file,
                           name);
            return;
        }
        const std::string& value = found->get_ref<const std::string&>();
        if (!check(value)) {
            // Secret or not, the value itself is never written to the log.
            _logger->Error("Deployment settings file {Path}: \"{Key}\" is not {Form}{Secret}; using the placeholder.",
                           _file, name, form, secret ? " (the value is secret and not shown)" : "");
            return;
        }
        field = value;
    }

    void Hosts(const Json& root) {
        const auto found = root.find("allowedDownloadHosts");
        if (found == root.end()) {
            _logger->Warn("Deployment settings file {Path} has no \"allowedDownloadHosts\"; using the placeholders.",
                          _file);
            return;
        }
        if (!found->is_array()) {
            _logger->Error("Deployment settings file {Path}: \"allowedDownloadHosts\" is not a list; using the "
                           "placeholders.",
                           _file);
            return;
        }
        std::vector<std::string> hosts;
        std::size_t index = 0;
        for (const Json& entry : *found) {
            if (entry.is_string() && utils::NetworkUtils::IsAllowedHostEntry(entry.get_ref<const std::string&>())) {
                hosts.push_back(entry.get<std::string>());
            } else {
                _logger->Error("Deployment settings file {Path}: entry {Index} of \"allowedDownloadHosts\" is not a "
                               "host name with a dot or a loopback host; it is left out.",
                               _file, index);
            }
            ++index;
        }
        // An empty list is a choice: no download is allowed.
        if (hosts.empty() && !found->empty()) {
            _logger->Error("Deployment settings file {Path}: \"allowedDownloadHosts\" names no valid host; using the "
                           "placeholders.",
                           _file);
            return;
        }
        _target._allowedDownloadHosts = std::move(hosts);
    }

    std::string _file;
    DeploymentSettings& _target;
    std::shared_ptr<logging::Logger> _logger;
};

DeploymentSettings::DeploymentSettings()
    : _apiServerChina(PlaceholderApiChina), _apiServerUSEast(PlaceholderApiUSEast),
      _apiServerSouthEast(PlaceholderApiSouthEast), _cdnBaseUrl(PlaceholderCdn), _updateFeedChina(PlaceholderFeedChina),
      _updateFeedUSEast(PlaceholderFeedUSEast), _updateFeedSouthEast(PlaceholderFeedSouthEast),
      _storageEndpointDomain(PlaceholderStorageDomain), _driverDownloadSite(PlaceholderDriverSite),
      _vendorSiteRoot(PlaceholderVendorRoot), _staffEmailSuffix(PlaceholderEmailSuffix),
      _storageAccessKeyId(PlaceholderAccessKeyId), _storageSecretAccessKey(PlaceholderSecretAccessKey),
      _storageKeyString(PlaceholderKeyString), _updatePublicKey(PlaceholderPublicKey),
      _downloadEngineToken(PlaceholderToken), _allowedDownloadHosts(PlaceholderHosts()) {}

DeploymentSettings DeploymentSettings::Load(const std::filesystem::path& file) {
    DeploymentSettings settings;
    try {
        Reader(file, settings).Read(file);
    } catch (const std::exception& error) {
        // Only an allocation failure or the like gets here; keep what was read.
        logging::GetLogger("DeploymentSettings")->Error(error, "Reading the deployment settings failed.");
    } catch (...) {}
    return settings;
}

DeploymentSettings DeploymentSettings::LoadFromProgramFolder() {
    std::filesystem::path folder;
    try {
        folder = platform::ProgramFolder();
    } catch (const std::exception& error) {
        logging::GetLogger("DeploymentSettings")
            ->Error(error, "The program folder is unknown; the deployment settings use placeholder values.");
        return DeploymentSettings();
    }
    return Load(folder / FileName);
}

const char* DeploymentSettings::PlaceholderUpdatePublicKey() { return PlaceholderPublicKey; }

const std::string& DeploymentSettings::ApiServer(models::NetworkEnum region) const {
    switch (region) {
    case models::NetworkEnum::USEast:
        return _apiServerUSEast;
    case models::NetworkEnum::SouthEast:
        return _apiServerSouthEast;
    default:
        return _apiServerChina;
    }
}

} // namespace velquist::services
