#pragma once
#include <optional>
#include <string>
#include <vector>

namespace velquist::utils {

// One download as a caller describes it to Aria2RpcDownloader.
struct DownloadRequest {
    // The one URI of the download; a blank one is refused.
    std::string Url;
    // Final file name inside the download folder. The engine writes to this
    // name followed by ".downloading" until the download is complete.
    std::optional<std::string> OutFileName;
    std::optional<std::string> UserAgent;
    std::optional<std::string> Referer;
    // Fetch over one connection only ("split" and "max-connection-per-server" 1).
    bool ForceSingleConnection = false;
    // Whole header lines ("Name: value"); a missing element is sent as null.
    std::optional<std::vector<std::optional<std::string>>> ExtraHeaders;
};

} // namespace velquist::utils
