#include "velquist/core/Utils/Aria2DownloadRunner.h"

#include "velquist/core/Utils/NetworkUtils.h"

#include <algorithm>
#include <cctype>

#include <velquist/platform/Errors.h>
#include <velquist/platform/KnownFolders.h>

#include "velquist/core/Services/Logging.h"
#include "velquist/core/Utils/TextEncoding.h"
#include "velquist/core/Utils/UrlForLog.h"

namespace velquist::utils {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct UrlParts {
    std::string Scheme;
    std::string Authority;
    std::string Rest; // path, query and fragment
};

std::optional<UrlParts> Split(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    UrlParts parts;
    parts.Scheme = Lower(url.substr(0, colon));
    const std::string_view afterScheme = url.substr(colon + 3);
    const std::size_t end = afterScheme.find_first_of("/?#");
    parts.Authority = std::string(afterScheme.substr(0, end));
    parts.Rest = end == std::string_view::npos ? std::string() : std::string(afterScheme.substr(end));
    return parts;
}

} // namespace

std::filesystem::path Aria2DownloadRunner::EnginePath(const std::filesystem::path& programFolder) {
#ifdef _WIN32
    return programFolder / "EXE" / "aria2c.exe";
#else
    return programFolder / "EXE" / "aria2c";
#endif
}

std::optional<std::string> Aria2DownloadRunner::RefusalReason(std::string_view url,
                                                              const std::vector<std::string>& allowedHosts) {
    if (text::IsBlank(url)) return "no URL";
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '\\') return "the URL holds blanks, control characters or backslashes";
    }
    const auto parts = Split(url);
    if (!parts) return "not an absolute URL";
    if (parts->Scheme != "https" && parts->Scheme != "http") return "only https downloads are allowed";
    if (parts->Authority.find('@') != std::string::npos) return "user information in a URL is not allowed";

    std::string host;
    std::string_view port;
    const std::string& authority = parts->Authority;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return "not a valid host";
        host = Lower(std::string_view(authority).substr(1, close - 1));
        const std::string_view after = std::string_view(authority).substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(':')) return "not a valid host";
            port = after.substr(1);
        }
        if (host.empty() || host.find_first_not_of("0123456789abcdef:.") != std::string::npos) {
            return "not a valid host";
        }
    } else {
        const std::size_t colon = authority.find(':');
        host = Lower(std::string_view(authority).substr(0, colon));
        if (colon != std::string::npos) port = std::string_view(authority).substr(colon + 1);
        if (!NetworkUtils::IsHostName(host)) return "not a valid host";
    }
    if (!port.empty() || authority.ends_with(':')) {
        if (!IsDigits(port) || port.size() > 5 || std::stoi(std::string(port)) > 65535) return "not a valid port";
    }

    const auto named = [&](bool allowSubdomains) {
        return std::any_of(allowedHosts.begin(), allowedHosts.end(), [&](const std::string& entry) {
            // "com" would allow every host under it.
            if (!NetworkUtils::IsAllowedHostEntry(entry)) return false;
            const std::string allowed = Lower(entry);
            return host == allowed || (allowSubdomains && host.ends_with("." + allowed));
        });
    };
    if (parts->Scheme == "http") {
        if (!NetworkUtils::IsLoopbackHost(host) || !named(false)) {
            return "plain http is only allowed to a loopback host of the allowed download hosts";
        }
        return std::nullopt;
    }
    if (!named(true)) return "the host is not one of the allowed download hosts";
    return std::nullopt;
}

std::string Aria2DownloadRunner::UrlForLog(std::string_view url) { return utils::UrlForLog(url); }

std::string Aria2DownloadRunner::Run(const DownloadRunOptions& options, std::stop_token ct) {
    if (const auto reason = RefusalReason(options.Request.Url, options.AllowedHosts)) {
        const std::string shown = UrlForLog(options.Request.Url);
        logging::GetLogger("Aria2DownloadRunner")->Warn("Download URL refused ({Reason}): {Url}", *reason, shown);
        const std::string message = "Download URL refused (" + *reason + "): " + shown;
        try {
            throw DownloadUrlRefusedError(message);
        } catch (const DownloadUrlRefusedError&) {
            std::throw_with_nested(DownloadTransferError(message));
        }
    }

    const auto folder = options.ProgramFolder.empty() ? platform::ProgramFolder() : options.ProgramFolder;
    // The destructor disposes the client, and so ends the engine, on every path.
    Aria2RpcDownloader downloader(EnginePath(folder), options.RpcPort, true);
    downloader.StartAria2c(options.DownloadDir, {}, ct);
    downloader.WaitForRpcReadyAsync(options.ReadyTimeout, ct);
    if (options.OnEngineReady) options.OnEngineReady();
    try {
        return downloader.AddAndMonitorAsync(options.Request, options.OnProgress, options.PollInterval, ct);
    } catch (const platform::OperationCanceledError&) {
        throw;
    } catch (const std::exception& e) {
        std::throw_with_nested(DownloadTransferError(e.what()));
    }
}

} // namespace velquist::utils
