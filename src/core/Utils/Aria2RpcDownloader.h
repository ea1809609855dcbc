#pragma once
// The download client: runs one aria2c engine as a hidden child process in a
// kill-on-close job and drives it over JSON-RPC on the loopback interface.
//
// Calling order: construct, StartAria2c, WaitForRpcReadyAsync,
// AddAndMonitorAsync, Dispose (also on failure; the destructor disposes too).
// The operations block; run them on a worker thread, and start and follow one
// engine from the same thread. Failures are thrown, nothing is logged.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Utils/Aria2PortGate.h"
#include "Utils/Aria2Progress.h"
#include "Utils/Aria2RpcMessages.h"
#include "Utils/DownloadRequest.h"
#include "Utils/JobObject.h"
#include <velquist/platform/Errors.h>

namespace velquist::platform {
class Process;
} // namespace velquist::platform

namespace velquist::services {
class HttpClient;
} // namespace velquist::services

namespace velquist::utils {

// The engine file is missing: the text is "aria2c.exe not found", Path() the
// path that was tried.
class Aria2NotFoundError : public platform::FileNotFoundError {
public:
    using platform::FileNotFoundError::FileNotFoundError;
    const char* what() const noexcept override { return "aria2c.exe not found"; }
};

class Aria2RpcDownloader final {
public:
    using ProgressCallback = std::function<void(const Aria2Progress&)>;

    static constexpr int DefaultRpcPort = 6800;
    static constexpr std::chrono::seconds RequestTimeout{30};
    static constexpr std::chrono::milliseconds ReadyProbeInterval{200};
    static constexpr std::chrono::seconds DefaultPollInterval{1};

    // Throws ArgumentError naming "aria2cPath" for a blank path and
    // Aria2NotFoundError ("aria2c.exe not found") when no file is there.
    explicit Aria2RpcDownloader(std::filesystem::path aria2cPath, int rpcPort = DefaultRpcPort,
                                bool killAria2OnDispose = true);
    ~Aria2RpcDownloader();
    Aria2RpcDownloader(const Aria2RpcDownloader&) = delete;
    Aria2RpcDownloader& operator=(const Aria2RpcDownloader&) = delete;

    // Creates the folder and starts the engine with a fresh RPC secret. Waits
    // first (cancellably) while another client of this program uses the port.
    // Throws InvalidOperationError "aria2c already started." while the engine
    // of an earlier start still runs.
    void StartAria2c(const std::filesystem::path& downloadDir, const std::vector<std::string>& additionalArgs = {},
                     std::stop_token ct = {});

    // Probes the engine every 200 ms until it answers. Throws TimeoutError
    // "RPC not ready after hh:mm:ss (port=P).", InvalidOperationError
    // "aria2c exited early with code N." or OperationCanceledError.
    void WaitForRpcReadyAsync(std::chrono::milliseconds timeout, std::stop_token ct = {});

    // Adds the URL and polls its status until it is complete (then the
    // ".downloading" file is renamed to OutFileName) or fails. Progress is
    // reported once per poll on the calling thread. Gives the engine's gid.
    std::string AddAndMonitorAsync(const DownloadRequest& request, const ProgressCallback& onProgress,
                                   std::chrono::milliseconds pollInterval = DefaultPollInterval,
                                   std::stop_token ct = {});

    // Cancels requests in flight, closes the job (which ends the engine) and
    // releases the port. Later calls do nothing.
    void Dispose() noexcept;

    int RpcPort() const noexcept { return _rpcPort; }

private:
    template <typename TReply, typename TRead>
    TReply SendAsync(const std::vector<std::uint8_t>& body, std::stop_token ct, TRead read);
    std::string RpcUri() const;
    std::shared_ptr<platform::Process> CurrentProcess();
    void RemoveSecretFile() noexcept;
    void ThrowIfDisposed();

    std::filesystem::path _aria2cPath;
    int _rpcPort;
    std::string _rpcSecret;
    bool _killAria2OnDispose;
    std::unique_ptr<JobObject> _job;
    std::shared_ptr<services::HttpClient> _http;
    std::shared_ptr<platform::Process> _aria2Proc;
    std::filesystem::path _downloadDir;

    // The configuration file that hands the secret to the engine; removed
    // once the engine has answered.
    std::filesystem::path _secretFile;
    std::optional<Aria2PortGate::Lease> _portLease;
    std::stop_source _disposing;
    bool _disposed = false;
    // Guards the members above against a Dispose from another thread.
    std::mutex _mutex;
};

} // namespace velquist::utils
