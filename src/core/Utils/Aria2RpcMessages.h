#pragma once
// The JSON-RPC messages exchanged with the aria2c engine: request builders,
// reply records and their reader, and the status-to-progress rules.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "velquist/core/Utils/Aria2Progress.h"
#include "velquist/core/Utils/DownloadRequest.h"

namespace velquist::utils {

struct JsonRpcError {
    std::int32_t Code = 0;
    std::optional<std::string> Message = std::string();
};

struct GetVersionResult {
    std::optional<std::string> Version;
};

// The global options the client reads back to tell its own engine from any
// other: the configuration file the engine was started with, and the
// "peer-agent" that file sets to a random value (only BitTorrent peers would
// see it; our downloads are HTTP(S)).
struct GlobalOptionResult {
    std::optional<std::string> ConfPath;
    std::optional<std::string> PeerAgent;
};

// One file of a download ("aria2.getFiles").
struct Aria2FileEntry {
    std::optional<std::string> Path;
    std::optional<std::string> Length;
    std::optional<std::string> CompletedLength;
    std::optional<std::string> Selected;
};
using GetFilesResult = std::vector<Aria2FileEntry>;

struct TellStatusResult {
    std::optional<std::string> Status;
    std::optional<std::string> TotalLength;
    std::optional<std::string> CompletedLength;
    std::optional<std::string> DownloadSpeed;
    std::optional<std::string> ErrorCode;
    std::optional<std::string> ErrorMessage;
};

template <typename TResult>
struct JsonRpcResponse {
    std::int32_t Id = 0;
    std::optional<std::string> Jsonrpc = std::string();
    std::optional<TResult> Result;
    std::optional<JsonRpcError> Error;
};

// Reply to "aria2.addUri": the result is the new download's gid.
using JsonRpcResponseString = JsonRpcResponse<std::string>;
using JsonRpcResponseTellStatus = JsonRpcResponse<TellStatusResult>;
using JsonRpcResponseGetVersion = JsonRpcResponse<GetVersionResult>;
using JsonRpcResponseGlobalOption = JsonRpcResponse<GlobalOptionResult>;
using JsonRpcResponseGetFiles = JsonRpcResponse<GetFilesResult>;

// A reply body that does not have the form of the expected record.
class JsonRpcParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads reply bodies straight into the reply records (no document tree).
// Member names match exactly (case included); unknown members are skipped.
class Aria2JsonContext {
public:
    // Gives no record for a body that is the JSON literal null; throws
    // JsonRpcParseError for a body that is not a reply of this form.
    static std::optional<JsonRpcResponseString> ReadAddUriReply(std::string_view body);
    static std::optional<JsonRpcResponseTellStatus> ReadTellStatusReply(std::string_view body);
    static std::optional<JsonRpcResponseGetVersion> ReadGetVersionReply(std::string_view body);
    static std::optional<JsonRpcResponseGlobalOption> ReadGlobalOptionReply(std::string_view body);
    static std::optional<JsonRpcResponseGetFiles> ReadGetFilesReply(std::string_view body);
};

class Aria2RpcMessages {
public:
    static std::vector<std::uint8_t> BuildAddUriRequestBytes(std::int32_t id, std::string_view secret,
                                                             const DownloadRequest& req);
    static std::vector<std::uint8_t> BuildTellStatusRequestBytes(std::int32_t id, std::string_view secret,
                                                                 std::string_view gid);
    static std::vector<std::uint8_t> BuildGetVersionRequestBytes(std::int32_t id, std::string_view secret);
    // "aria2.getGlobalOption": confirms, through "conf-path" and "peer-agent",
    // that the engine answering is the one this client started.
    static std::vector<std::uint8_t> BuildGetGlobalOptionRequestBytes(std::int32_t id, std::string_view secret);
    // "aria2.getFiles": the file the engine wrote a finished download to.
    static std::vector<std::uint8_t> BuildGetFilesRequestBytes(std::int32_t id, std::string_view secret,
                                                               std::string_view gid);

    // A decimal integer with optional surrounding white space and one sign;
    // anything else, and a value outside 64 bits, gives 0.
    static std::int64_t ParseLong(const std::optional<std::string>& text);
    static double Clamp0To100(double value);

    // The progress report for one status reply (a reply without a result
    // gives zero numbers and an empty status).
    static Aria2Progress MakeProgress(const std::string& gid, const std::optional<TellStatusResult>& result);
};

} // namespace velquist::utils
