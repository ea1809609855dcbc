#include "velquist/core/Utils/Aria2RpcDownloader.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <fstream>
#include <limits>

#include <openssl/rand.h>

#include <velquist/platform/AtomicFile.h>
#include <velquist/platform/Errors.h>
#include <velquist/platform/KnownFolders.h>
#include <velquist/platform/Process.h>

#include "velquist/core/Services/HttpClient.h"
#include "velquist/core/Utils/FileNames.h"
#include "velquist/core/Utils/TextEncoding.h"
#include "velquist/core/Utils/UrlForLog.h"

namespace velquist::utils {

using platform::ArgumentError;
using platform::InvalidOperationError;
using platform::ObjectDisposedError;
using platform::OperationCanceledError;

namespace {

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
        throw InvalidOperationError("Could not make a random RPC secret.");
    }
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : buffer) {
        out += Hex[b >> 4];
        out += Hex[b & 0xF];
    }
    return out;
}

// The engine reads its RPC secret from a configuration file that only this
// user can read, so the secret never shows on a command line. The file also
// sets "peer-agent" (a BitTorrent-only text) to `proof`: the engine reports it
// through "aria2.getGlobalOption", and nothing else of ours ever sends it, so
// only the engine that read this file can know it. The secret cannot serve:
// every request to the port carries it.
std::filesystem::path WriteSecretFile(const std::string& secret, const std::string& proof) {
    const std::string content = "rpc-secret=" + secret + "\npeer-agent=" + proof + "\n";
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto path = platform::TempFolder() / ("velquist-aria2c-" + RandomHex(8) + ".conf");
        std::error_code ignored;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) continue;
        try {
            // Written beside, then renamed into place: a name planted meanwhile is replaced, never written through.
            platform::WriteFileAtomically(path, content, {0600});
        } catch (const platform::NativeError& e) {
            throw platform::NativeError("Could not write the engine's configuration file.", e.NativeErrorCode());
        }
        return path;
    }
    throw InvalidOperationError("Could not create the engine's configuration file.");
}

// "c" form of a time span: [d.]hh:mm:ss[.fffffff]
std::string FormatTimeSpan(std::chrono::milliseconds span) {
    std::string sign;
    long long ms = span.count();
    if (ms < 0) {
        sign = "-";
        ms = -ms;
    }
    const long long days = ms / 86400000;
    const long long hours = ms / 3600000 % 24;
    const long long minutes = ms / 60000 % 60;
    const long long seconds = ms / 1000 % 60;
    const long long fraction = ms % 1000;
    char buffer[64];
    std::string out = sign;
    if (days > 0) out += std::to_string(days) + ".";
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", hours, minutes, seconds);
    out += buffer;
    if (fraction > 0) {
        std::snprintf(buffer, sizeof buffer, ".%07lld", fraction * 10000);
        out += buffer;
    }
    return out;
}

std::string ReasonPhrase(long status) {
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "";
    }
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string PathText(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The total length recorded in an aria2 control file (".aria2"), or none when
// the file cannot be read as one. Version 1 files are big-endian, version 0
// files are in the writer's byte order (little-endian on every host we run on).
std::optional<std::int64_t> ControlFileTotalLength(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[10];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    const bool bigEndian = head[0] == 0 && head[1] == 1;
    if (!bigEndian && !(head[0] == 0 && head[1] == 0)) return std::nullopt;
    const auto number = [bigEndian](const unsigned char* bytes, int size) {
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            const unsigned char b = bigEndian ? bytes[i] : bytes[size - 1 - i];
            value = (value << 8) | b;
        }
        return value;
    };
    const std::uint64_t infoHashLength = number(head + 6, 4);
    if (infoHashLength > 1024) return std::nullopt;
    in.seekg(static_cast<std::streamoff>(infoHashLength) + 4, std::ios::cur); // the info hash, the piece length
    unsigned char total[8];
    if (!in.read(reinterpret_cast<char*>(total), sizeof total)) return std::nullopt;
    const std::uint64_t value = number(total, 8);
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// Readies the download folder for a download to `partial` ("<name>.downloading"):
// the engine resumes a partial file that has its control file and writes
// into it, and saves its control file through "<control>__temp", so each
// must be a file of this folder's own. A partial is kept only when it is a
// regular file with no other name (a hard link writes into the other file's
// bytes) and its control file is a regular file; otherwise the partial and
// its control file are removed, links as links (never what they point to),
// and the download starts afresh. Throws when one of them cannot be removed.
void PrepareForPartial(const std::filesystem::path& partial) {
    namespace fs = std::filesystem;
    fs::path control = partial;
    control += ".aria2";
    fs::path controlScratch = control;
    controlScratch += "__temp";
    // The engine's scratch copy of the control file is opened for writing
    // whatever stands there; a leftover is never needed.
    fs::remove(controlScratch);

    std::error_code error;
    const fs::file_type partialType = fs::symlink_status(partial, error).type();
    if (partialType == fs::file_type::not_found) return;
    const bool ownFile = partialType == fs::file_type::regular && fs::hard_link_count(partial, error) == 1;
    const bool hasControl = fs::is_regular_file(fs::symlink_status(control, error));
    if (ownFile && hasControl) return;
    fs::remove(partial);
    fs::remove(control);
}

// Sleeps for `duration`; false when `ct` was triggered before or meanwhile.
bool SleepFor(std::chrono::milliseconds duration, std::stop_token ct) {
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    return !cv.wait_for(lock, ct, duration, [] { return false; }) && !ct.stop_requested();
}

std::string ExitCodeText(platform::Process& process) {
    const auto code = process.ExitCode();
    return code ? std::to_string(*code) : std::string("?");
}

// A text of the engine as it may go into our errors, which are logged: the
// engine quotes URLs (a redirect target with its pre-signed query, say).
std::string EngineText(std::string_view text) { return UrlsInTextForLog(text); }

// The engine's error code when a server answers a range request with another
// range or the whole file.
constexpr std::int64_t InvalidRangeErrorCode = 8;

} // namespace

Aria2PortTakenError::Aria2PortTakenError(int port)
    : InvalidOperationError("Another program answers on the download engine's RPC port " + std::to_string(port) +
                            "; the engine this client started is not the one listening there."),
      _port(port) {}

Aria2RpcDownloader::Aria2RpcDownloader(std::filesystem::path aria2cPath, int rpcPort, bool killAria2OnDispose)
    : _http(std::make_shared<services::HttpClient>()) {
    if (text::IsBlank(aria2cPath.string())) {
        throw ArgumentError("Value cannot be null or white space. (Parameter 'aria2cPath')");
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(aria2cPath, error)) {
        throw Aria2NotFoundError(aria2cPath.string());
    }
    _aria2cPath = std::move(aria2cPath);
    _rpcPort = rpcPort;
    _killAria2OnDispose = killAria2OnDispose;
}

Aria2RpcDownloader::~Aria2RpcDownloader() { Dispose(); }

void Aria2RpcDownloader::ThrowIfDisposed() {
    std::lock_guard lock(_mutex);
    if (_disposed) throw ObjectDisposedError("Cannot access a disposed object. Object name: 'Aria2RpcDownloader'.");
}

std::shared_ptr<platform::Process> Aria2RpcDownloader::CurrentProcess() {
    std::lock_guard lock(_mutex);
    return _aria2Proc;
}

std::string Aria2RpcDownloader::RpcUri() const { return "http://127.0.0.1:" + std::to_string(_rpcPort) + "/jsonrpc"; }

void Aria2RpcDownloader::StartAria2c(const std::filesystem::path& downloadDir,
                                     const std::vector<std::string>& additionalArgs, std::stop_token ct) {
    ThrowIfDisposed();
    std::filesystem::create_directories(downloadDir);
    bool holdsPort = false;
    {
        std::lock_guard lock(_mutex);
        _downloadDir = downloadDir;
        if (_aria2Proc && !_aria2Proc->HasExited()) throw InvalidOperationError("aria2c already started.");
        holdsPort = _portLease.has_value();
    }

    // Taken once and kept until Dispose, also across a restart of the engine.
    if (!holdsPort) {
        Aria2PortGate::Lease lease = Aria2PortGate::Acquire(_rpcPort, ct);
        std::lock_guard lock(_mutex);
        if (_disposed) throw ObjectDisposedError("Cannot access a disposed object. Object name: 'Aria2RpcDownloader'.");
        _portLease.emplace(std::move(lease));
    }

    RemoveSecretFile();
    const std::string secret = RandomHex(32);
    const std::string proof = RandomHex(16);
    const std::filesystem::path secretFile = WriteSecretFile(secret, proof);

    platform::ProcessStartInfo info;
    info.FileName = _aria2cPath.string();
    info.Arguments = {
        "--enable-rpc",
        "--rpc-listen-all=false",
        "--rpc-listen-port=" + std::to_string(_rpcPort),
        "--conf-path=" + secretFile.string(),
        "--check-certificate=true",
        "--continue=true",
        "--dir=" + downloadDir.string(),
        "--log-level=notice",
        "--max-connection-per-server=4",
        "--split=4",
        "--min-split-size=1M",
        "--log=-",
        // No proxy can reach this machine's own loopback servers.
        "--no-proxy=localhost,127.0.0.1,::1",
    };
#ifndef _WIN32
    // The Linux job cannot end the engine when this program dies without
    // closing it; the engine watches this process instead.
    info.Arguments.push_back("--stop-with-process=" + std::to_string(::getpid()));
#endif
    info.Arguments.insert(info.Arguments.end(), additionalArgs.begin(), additionalArgs.end());
    info.CreateNoWindow = true;
    info.RedirectOutput = true; // the drains read the engine's log and drop it

    std::lock_guard lock(_mutex);
    _secretFile = secretFile;
    _confPath = secretFile;
    _engineProof = proof;
    _rpcSecret = secret;
    _engineConfirmed = false;
    if (!_job) _job = std::make_unique<JobObject>();
    // The engine is in the job before it runs its first instruction.
    info.Job = &_job->PlatformJob();
    _aria2Proc = platform::Process::Start(info);
}

services::HttpResponse Aria2RpcDownloader::Post(const std::vector<std::uint8_t>& body, std::stop_token ct) {
    std::shared_ptr<services::HttpClient> http;
    std::stop_token disposing;
    {
        std::lock_guard lock(_mutex);
        http = _http;
        disposing = _disposing.get_token();
    }
    if (!http) throw ObjectDisposedError("Cannot access a disposed object. Object name: 'Aria2RpcDownloader'.");

    // Either the caller's token or Dispose cancels the request.
    std::stop_source requestStop;
    std::stop_callback onCaller(ct, [&] { requestStop.request_stop(); });
    std::stop_callback onDispose(disposing, [&] { requestStop.request_stop(); });

    services::HttpRequest request;
    request.Method = "POST";
    request.Url = RpcUri();
    request.Headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    request.Body.assign(body.begin(), body.end());
    request.Timeout = std::chrono::duration_cast<std::chrono::milliseconds>(RequestTimeout);
    // The secret and the download URLs never go to a proxy.
    request.BypassProxy = true;
    return http->Send(request, requestStop.get_token());
}

template <typename TReply, typename TRead>
TReply Aria2RpcDownloader::SendAsync(const std::vector<std::uint8_t>& body, std::stop_token ct, TRead read) {
    const services::HttpResponse response = Post(body, ct);

    if (!response.IsSuccessStatusCode()) {
        // aria2c sends its JSON-RPC errors with status 400.
        if (response.StatusCode == 400) {
            try {
                auto reply = read(response.Body);
                if (reply && reply->Error) return std::move(*reply);
            } catch (const JsonRpcParseError&) {}
        }
        std::string reason = ReasonPhrase(response.StatusCode);
        throw platform::NativeError(
            "Response status code does not indicate success: " + std::to_string(response.StatusCode) +
                (reason.empty() ? "" : " (" + reason + ")") + ".",
            response.StatusCode);
    }
    auto reply = read(response.Body);
    if (!reply) throw InvalidOperationError("RPC response deserialized to null.");
    return std::move(*reply);
}

// One readiness probe: "aria2.getVersion", and once that is answered,
// "aria2.getGlobalOption": the answering engine must report our configuration
// file and the proof value that stands only inside it. The path alone proves
// nothing (it is on the engine's command line and in a listable folder). The
// probe may go out before our engine has bound the port, so any answer that is
// not our engine's comes from another program on the port. No answer at all
// (no connection, a time-out, a cancellation) only means "not yet".
Aria2RpcDownloader::ProbeAnswer Aria2RpcDownloader::Probe(std::int32_t& id, std::stop_token ct) {
    std::string secret;
    std::filesystem::path confPath;
    std::string proof;
    {
        std::lock_guard lock(_mutex);
        secret = _rpcSecret;
        confPath = _confPath;
        proof = _engineProof;
    }
    const auto post = [&](const std::vector<std::uint8_t>& body) -> std::optional<services::HttpResponse> {
        try {
            return Post(body, ct);
        } catch (const ObjectDisposedError&) {
            throw;
        } catch (...) {
            return std::nullopt;
        }
    };

    const auto version = post(Aria2RpcMessages::BuildGetVersionRequestBytes(id++, secret));
    if (!version) return ProbeAnswer::None;
    try {
        const auto reply = Aria2JsonContext::ReadGetVersionReply(version->Body);
        if (!version->IsSuccessStatusCode() || !reply || reply->Error || !reply->Result) return ProbeAnswer::Foreign;
    } catch (const JsonRpcParseError&) {
        return ProbeAnswer::Foreign;
    }

    const auto options = post(Aria2RpcMessages::BuildGetGlobalOptionRequestBytes(id++, secret));
    if (!options) return ProbeAnswer::None;
    try {
        const auto reply = Aria2JsonContext::ReadGlobalOptionReply(options->Body);
        if (!options->IsSuccessStatusCode() || !reply || reply->Error || !reply->Result || !reply->Result->ConfPath ||
            !reply->Result->PeerAgent || confPath.empty() || proof.empty()) {
            return ProbeAnswer::Foreign;
        }
        const auto reported = PathFromUtf8(*reply->Result->ConfPath).lexically_normal();
        const bool ours = reported == confPath.lexically_normal() && *reply->Result->PeerAgent == proof;
        return ours ? ProbeAnswer::OurEngine : ProbeAnswer::Foreign;
    } catch (const JsonRpcParseError&) {
        return ProbeAnswer::Foreign;
    }
}

void Aria2RpcDownloader::WaitForRpcReadyAsync(std::chrono::milliseconds timeout, std::stop_token ct) {
    const auto started = std::chrono::steady_clock::now();
    std::int32_t id = 1000;
    while (true) {
        if (ct.stop_requested()) throw OperationCanceledError();
        ThrowIfDisposed();
        if (const auto process = CurrentProcess(); process && process->HasExited()) {
            // Most often it could not bind the port: say so when something else answers there.
            if (Probe(id, ct) == ProbeAnswer::Foreign) throw Aria2PortTakenError(_rpcPort);
            throw InvalidOperationError("aria2c exited early with code " + ExitCodeText(*process) + ".");
        }
        const ProbeAnswer answer = Probe(id, ct);
        if (answer == ProbeAnswer::Foreign) throw Aria2PortTakenError(_rpcPort);
        if (answer == ProbeAnswer::OurEngine) {
            {
                std::lock_guard lock(_mutex);
                _engineConfirmed = true;
            }
            RemoveSecretFile();
            return;
        }
        if (std::chrono::steady_clock::now() - started > timeout) {
            throw platform::TimeoutError("RPC not ready after " + FormatTimeSpan(timeout) +
                                         " (port=" + std::to_string(_rpcPort) + ").");
        }
        if (!SleepFor(ReadyProbeInterval, ct)) throw OperationCanceledError();
    }
}

std::string Aria2RpcDownloader::AddAndMonitorAsync(const DownloadRequest& request, const ProgressCallback& onProgress,
                                                   std::chrono::milliseconds pollInterval, std::stop_token ct) {
    if (text::IsBlank(request.Url)) throw ArgumentError("Value cannot be null or white space. (Parameter 'Url')");
    if (!onProgress) throw ArgumentError("Value cannot be null. (Parameter 'onProgress')");
    const bool hasOutFile = request.OutFileName && !text::IsBlank(*request.OutFileName);
    if (hasOutFile && !IsPlainFileName(*request.OutFileName)) {
        throw ArgumentError("The output file name must be a plain file name. (Parameter 'OutFileName')");
    }
    if (pollInterval <= std::chrono::milliseconds::zero()) pollInterval = DefaultPollInterval;
    if (ct.stop_requested()) throw OperationCanceledError();

    std::string secret;
    std::filesystem::path downloadDir;
    {
        std::lock_guard lock(_mutex);
        if (_disposed) throw ObjectDisposedError("Cannot access a disposed object. Object name: 'Aria2RpcDownloader'.");
        if (!_engineConfirmed) {
            throw InvalidOperationError(
                "aria2c is not ready: the readiness wait has not confirmed this client's engine.");
        }
        secret = _rpcSecret;
        downloadDir = _downloadDir;
    }

    std::filesystem::path partial;
    if (hasOutFile) {
        // With "--continue=true" the engine writes onto an existing file and
        // keeps its first bytes, or picks another name for its output. Bytes
        // without a control file were not written by a run of this download,
        // and a partial that is no file of its own leads the engine's writes
        // elsewhere.
        partial = downloadDir / PathFromUtf8(*request.OutFileName + ".downloading");
        PrepareForPartial(partial);
    }

    const auto added =
        SendAsync<JsonRpcResponseString>(Aria2RpcMessages::BuildAddUriRequestBytes(1, secret, request), ct,
                                         [](const std::string& b) { return Aria2JsonContext::ReadAddUriReply(b); });
    if (added.Error) {
        throw InvalidOperationError("aria2.addUri error: " + EngineText(added.Error->Message.value_or("")) + " (" +
                                    std::to_string(added.Error->Code) + ")");
    }
    if (!added.Result) throw InvalidOperationError("aria2.addUri returned null gid.");
    const std::string gid = *added.Result;

    std::int32_t id = 2;
    while (true) {
        if (ct.stop_requested()) throw OperationCanceledError();
        if (const auto process = CurrentProcess(); process && process->HasExited()) {
            throw InvalidOperationError("aria2c exited (code=" + ExitCodeText(*process) +
                                        ") while downloading gid=" + gid + ".");
        }
        const auto status = SendAsync<JsonRpcResponseTellStatus>(
            Aria2RpcMessages::BuildTellStatusRequestBytes(id++, secret, gid), ct,
            [](const std::string& b) { return Aria2JsonContext::ReadTellStatusReply(b); });
        if (status.Error) {
            throw InvalidOperationError("aria2.tellStatus error: " + EngineText(status.Error->Message.value_or("")) +
                                        " (" + std::to_string(status.Error->Code) + ")");
        }

        onProgress(Aria2RpcMessages::MakeProgress(gid, status.Result));

        const std::string word = Lower(status.Result ? status.Result->Status.value_or("") : std::string());
        if (word == "complete") {
            if (hasOutFile) {
                ConfirmReportedOutput(gid, id++, secret, partial, ct);
                std::filesystem::rename(partial, downloadDir / PathFromUtf8(*request.OutFileName));
            }
            return gid;
        }
        if (word == "error") {
            const auto& r = *status.Result;
            std::string message = "Download error (gid=" + gid + ") errorCode=" + r.ErrorCode.value_or("?") +
                                  " message=" + EngineText(r.ErrorMessage.value_or("?"));
            if (hasOutFile) {
                // The engine keeps failing on a partial whose recorded size is not
                // the server's, or when the server ignores the range it asks for
                // to resume (its error 8, "Invalid range header"); only a fresh
                // start gets past either.
                std::filesystem::path control = partial;
                control += ".aria2";
                std::error_code ec;
                if (std::filesystem::exists(control, ec)) {
                    const auto recorded = ControlFileTotalLength(control);
                    const std::int64_t remote = Aria2RpcMessages::ParseLong(r.TotalLength);
                    const bool rangeIgnored = Aria2RpcMessages::ParseLong(r.ErrorCode) == InvalidRangeErrorCode;
                    if (!recorded || (remote > 0 && *recorded != remote) || rangeIgnored) {
                        std::error_code partialError;
                        std::error_code controlError;
                        std::filesystem::remove(partial, partialError);
                        std::filesystem::remove(control, controlError);
                        if (!partialError && !controlError) {
                            message += " (the partial file could not be resumed and was removed;"
                                       " the next attempt starts afresh)";
                        }
                    }
                }
            }
            throw InvalidOperationError(message);
        }
        if (word == "removed") throw InvalidOperationError("Download removed (gid=" + gid + ").");

        // A cancellation here ends the download as cancelled, never as done.
        if (!SleepFor(pollInterval, ct)) throw OperationCanceledError();
    }
}

// The engine must report the file the download was started as (`partial`, its
// "<name>.downloading" in the download folder) as the finished output, and
// that file must be there. Any other file, even one in the download folder,
// holds bytes of another run.
void Aria2RpcDownloader::ConfirmReportedOutput(const std::string& gid, std::int32_t id, const std::string& secret,
                                               const std::filesystem::path& partial, std::stop_token ct) {
    std::filesystem::path downloadDir;
    {
        std::lock_guard lock(_mutex);
        downloadDir = _downloadDir;
    }
    const auto files =
        SendAsync<JsonRpcResponseGetFiles>(Aria2RpcMessages::BuildGetFilesRequestBytes(id, secret, gid), ct,
                                           [](const std::string& b) { return Aria2JsonContext::ReadGetFilesReply(b); });
    if (files.Error) {
        throw InvalidOperationError("aria2.getFiles error: " + EngineText(files.Error->Message.value_or("")) + " (" +
                                    std::to_string(files.Error->Code) + ")");
    }
    std::optional<std::string> reported;
    if (files.Result) {
        for (const Aria2FileEntry& entry : *files.Result) {
            if (entry.Selected && Lower(*entry.Selected) == "false") continue;
            reported = entry.Path;
            break;
        }
    }
    if (!reported || reported->empty()) {
        throw InvalidOperationError("Download complete (gid=" + gid + "), but the engine reports no output file.");
    }
    const auto output = PathFromUtf8(*reported);
    if (output.filename() != partial.filename()) {
        throw InvalidOperationError("Download complete (gid=" + gid + "), but the engine reports another file than " +
                                    PathText(partial.filename()) + ": " + EngineText(PathText(output.filename())) +
                                    ".");
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(output, ec))) {
        throw InvalidOperationError("Download complete (gid=" + gid +
                                    "), but its file is missing: " + PathText(output.filename()) + ".");
    }
    if (!std::filesystem::equivalent(output.parent_path(), downloadDir, ec) || ec) {
        throw InvalidOperationError("Download complete (gid=" + gid +
                                    "), but the engine reports a file outside the download folder.");
    }
}

void Aria2RpcDownloader::RemoveSecretFile() noexcept {
    std::filesystem::path file;
    {
        std::lock_guard lock(_mutex);
        file = std::exchange(_secretFile, {});
    }
    if (!file.empty()) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
}

void Aria2RpcDownloader::Dispose() noexcept {
    std::unique_ptr<JobObject> job;
    std::shared_ptr<platform::Process> process;
    std::optional<Aria2PortGate::Lease> lease;
    {
        std::lock_guard lock(_mutex);
        if (_disposed) return;
        _disposed = true;
        _disposing.request_stop();
        _http.reset();
        job = std::move(_job);
        process = std::move(_aria2Proc);
        lease = std::move(_portLease);
        _portLease.reset();
    }
    if (job) job->Dispose();
    if (process) {
        if (_killAria2OnDispose) {
            try {
                process->Kill(true);
            } catch (...) {}
        }
        // The port must be free before the next client of this port starts.
        try {
            process->WaitForExit(std::chrono::seconds(2));
        } catch (...) {}
    }
    process.reset();
    RemoveSecretFile();
    lease.reset();
}

} // namespace velquist::utils
