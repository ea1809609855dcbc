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

#include "velquist/core/Utils/Aria2PortGate.h"
#include "velquist/core/Utils/Aria2Progress.h"
#include "velquist/core/Utils/Aria2RpcMessages.h"
#include "velquist/core/Utils/DownloadRequest.h"
#include "velquist/core/Utils/JobObject.h"
#include <velquist/platform/Errors.h>

namespace velquist::platform {
class Process;
} // namespace velquist::platform

namespace velquist::services {
class HttpClient;
struct HttpResponse;
} // namespace velquist::services

namespace velquist::utils {

// The engine file is missing: the text is "aria2c.exe not found", Path() the
// path that was tried.
class Aria2NotFoundError : public platform::FileNotFoundError {
public:
    using platform::FileNotFoundError::FileNotFoundError;
    const char* what() const noexcept override { return "aria2c.exe not found"; }
};

// Something other than the engine this client started answers on its RPC
// port (another user's aria2c, any other program). Nothing was added to it.
class Aria2PortTakenError : public platform::InvalidOperationError {
public:
    explicit Aria2PortTakenError(int port);
    int Port() const noexcept { return _port; }

private:
    int _port;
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

    // Probes the engine every 200 ms until it answers, and accepts the answer
    // only from the engine this client started: it must report the private
    // configuration file of this start and the random value that only that
    // file holds. Throws TimeoutError "RPC not ready
    // after hh:mm:ss (port=P).", InvalidOperationError "aria2c exited early
    // with code N.", Aria2PortTakenError when another program answers on the
    // port, or OperationCanceledError.
    void WaitForRpcReadyAsync(std::chrono::milliseconds timeout, std::stop_token ct = {});

    // Adds the URL and polls its status until it is complete or fails. Throws
    // InvalidOperationError unless WaitForRpcReadyAsync has confirmed the
    // engine of the current start.
    // Progress is reported once per poll on the calling thread. Gives the
    // engine's gid.
    //
    // With an OutFileName: a "<name>.downloading" without its ".aria2" control
    // file holds bytes of unknown origin and is deleted before the URL is
    // added (a partial with its control file is resumed). So is one that is
    // not a regular file of its own (a symbolic link, a hard link, a folder),
    // with its control file, or whose control file is no regular file: a link
    // is removed, never what it points to, and the engine's writes never go
    // through it. The engine's scratch copy of the control file
    // ("<name>.downloading.aria2__temp") is removed too. When the download is
    // complete, the engine must report that "<name>.downloading" as its
    // output, and it is renamed to the name; a complete download with another
    // or a missing output file fails. When the engine gives up on a partial
    // whose recorded size no longer matches the server's file, or because the
    // server ignored the range asked for to resume it, the partial and its
    // control file are removed so that the next attempt starts afresh.
    // URLs in the engine's texts appear in the errors without user
    // information, query and fragment.
    std::string AddAndMonitorAsync(const DownloadRequest& request, const ProgressCallback& onProgress,
                                   std::chrono::milliseconds pollInterval = DefaultPollInterval,
                                   std::stop_token ct = {});

    // Cancels requests in flight, closes the job (which ends the engine) and
    // releases the port. Later calls do nothing.
    void Dispose() noexcept;

    int RpcPort() const noexcept { return _rpcPort; }

private:
    enum class ProbeAnswer { None, OurEngine, Foreign };

    services::HttpResponse Post(const std::vector<std::uint8_t>& body, std::stop_token ct);
    template <typename TReply, typename TRead>
    TReply SendAsync(const std::vector<std::uint8_t>& body, std::stop_token ct, TRead read);
    ProbeAnswer Probe(std::int32_t& id, std::stop_token ct);
    void ConfirmReportedOutput(const std::string& gid, std::int32_t id, const std::string& secret,
                               const std::filesystem::path& partial, std::stop_token ct);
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
    // Its path stays known: the engine reports it back as "conf-path".
    std::filesystem::path _confPath;
    // The random value the file gives the engine's "peer-agent": only the
    // engine that read the file can report it.
    std::string _engineProof;
    // Set once the readiness wait has confirmed that the engine of the
    // current start answers; nothing is added before.
    bool _engineConfirmed = false;
    std::optional<Aria2PortGate::Lease> _portLease;
    std::stop_source _disposing;
    bool _disposed = false;
    // Guards the members above against a Dispose from another thread.
    std::mutex _mutex;
};

} // namespace velquist::utils
