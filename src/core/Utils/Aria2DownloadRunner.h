#pragma once
// Runs one whole download through its own aria2c engine: construct the client,
// start the engine, wait for its RPC, add and follow the URL, and dispose the
// client (ending the engine) on every path.
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "Utils/Aria2RpcDownloader.h"
#include "Utils/DownloadRequest.h"

namespace velquist::utils {

// A failure after the engine had answered: adding the URL or following the
// download failed. The original error is nested. Failures before that (no
// engine file, no start, no answer within the time-out) and cancellations are
// thrown as they are, so callers can tell the phases apart.
class DownloadTransferError : public std::runtime_error, public std::nested_exception {
public:
    using std::runtime_error::runtime_error;
};

struct DownloadRunOptions {
    int RpcPort = Aria2RpcDownloader::DefaultRpcPort;
    std::filesystem::path DownloadDir;
    DownloadRequest Request;
    Aria2RpcDownloader::ProgressCallback OnProgress;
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

    // Blocks until the download is complete and gives its gid. Run it on a
    // worker thread that lives for the whole download.
    static std::string Run(const DownloadRunOptions& options, std::stop_token ct = {});
};

} // namespace velquist::utils
