#pragma once
// Runs one whole download through its own aria2c engine: check the URL, construct
// the client, start the engine, wait for its RPC, add and follow the URL, and
// dispose the client (ending the engine) on every path.
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <velquist/platform/Errors.h>

#include "velquist/core/Utils/Aria2RpcDownloader.h"
#include "velquist/core/Utils/DownloadRequest.h"

namespace velquist::utils {

// A failure of the transfer itself: the URL was refused, or adding the URL or
// following the download failed after the engine had answered. The original
// error is nested. Failures of the engine (no engine file, no start, no answer
// within the time-out, another program on the port) and cancellations are
// thrown as they are, so callers can tell the phases apart: after a transfer
// error another URL of the same file may still be tried.
class DownloadTransferError : public std::runtime_error, public std::nested_exception {
public:
    using std::runtime_error::runtime_error;
};

// A URL the download runner does not fetch (nested in a DownloadTransferError).
class DownloadUrlRefusedError : public platform::ArgumentError {
public:
    using platform::ArgumentError::ArgumentError;
};

struct DownloadRunOptions {
    int RpcPort = Aria2RpcDownloader::DefaultRpcPort;
    std::filesystem::path DownloadDir;
    DownloadRequest Request;
    Aria2RpcDownloader::ProgressCallback OnProgress;
    // The hosts downloads may come from: the deployment's allowedDownloadHosts.
    // An empty list refuses every URL.
    std::vector<std::string> AllowedHosts;
    // Optional; called once the engine answers, before the URL is added.
    std::function<void()> OnEngineReady;
    // The folder that holds the engine under "EXE"; empty: the program folder.
    std::filesystem::path ProgramFolder;
    std::chrono::milliseconds ReadyTimeout{5000};
    std::chrono::milliseconds PollInterval{1000};
};

class Aria2DownloadRunner {
public:
    // The About window's update, the runtime libraries and the DirectX repair archive.
    static constexpr int UpdatePort = 26801;
    // Graphics and USB network adapter drivers.
    static constexpr int DriverPort = 6800;

    // "EXE/aria2c.exe" (Windows) or "EXE/aria2c" under the program folder.
    static std::filesystem::path EnginePath(const std::filesystem::path& programFolder);

    // Why `url` is not fetched, or none when it may be: https only, to a host
    // that equals an entry of `allowedHosts` or ends with "." and an entry
    // (letter case ignored); plain http only to a loopback host that the list
    // names itself. URLs with user information, blanks, control characters or
    // backslashes are refused.
    static std::optional<std::string> RefusalReason(std::string_view url, const std::vector<std::string>& allowedHosts);

    // The URL as it may be logged or shown: without user information, query
    // and fragment (a pre-signed URL's signature is in its query).
    static std::string UrlForLog(std::string_view url);

    // Blocks until the download is complete and gives its gid. Run it on a
    // worker thread that lives for the whole download. A refused URL is a
    // DownloadTransferError (logged without its query); no engine is started
    // for it.
    static std::string Run(const DownloadRunOptions& options, std::stop_token ct = {});
};

} // namespace velquist::utils
