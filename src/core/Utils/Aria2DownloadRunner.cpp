#include "Utils/Aria2DownloadRunner.h"

#include <velquist/platform/Errors.h>
#include <velquist/platform/KnownFolders.h>

namespace velquist::utils {

std::filesystem::path Aria2DownloadRunner::EnginePath(const std::filesystem::path& programFolder) {
#ifdef _WIN32
    return programFolder / "EXE" / "aria2c.exe";
#else
    return programFolder / "EXE" / "aria2c";
#endif
}

std::string Aria2DownloadRunner::Run(const DownloadRunOptions& options, std::stop_token ct) {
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
