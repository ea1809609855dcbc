#include "Services/PageDownload.h"

#include "velquist/core/Services/DeploymentSettings.h"
#include "velquist/core/Services/Logging.h"

namespace velquist::services {

DownloadSettings DownloadSettings::From(const DeploymentSettings& deployment, std::filesystem::path programFolder) {
    DownloadSettings settings;
    settings.ProgramFolder = std::move(programFolder);
    settings.AllowedHosts = deployment.AllowedDownloadHosts();
    return settings;
}

bool RunPageDownload(const DownloadSettings& settings, const PageDownload& download, std::stop_token stop,
                     const threading::ProgressSink<double>& progress, logging::Logger& logger,
                     std::string_view failureText) {
    utils::DownloadRunOptions options;
    options.RpcPort = download.RpcPort;
    options.DownloadDir = download.Folder;
    options.Request.Url = download.Url;
    options.Request.OutFileName = download.FileName;
    options.Request.UserAgent = download.UserAgent;
    options.Request.Referer = download.Referer;
    options.Request.ForceSingleConnection = download.ForceSingleConnection;
    options.Request.ExtraHeaders = download.ExtraHeaders;
    options.AllowedHosts = settings.AllowedHosts;
    options.ProgramFolder = settings.ProgramFolder;
    options.ReadyTimeout = settings.ReadyTimeout;
    options.PollInterval = settings.PollInterval;
    options.OnEngineReady = download.OnEngineReady;
    if (progress) {
        options.OnProgress = [progress](const utils::Aria2Progress& report) { progress(report.Percent); };
    }
    std::stop_source either;
    std::stop_callback byCaller(stop, [&either] { either.request_stop(); });
    std::stop_callback byShutdown(threading::ShutdownToken(), [&either] { either.request_stop(); });
    try {
        utils::Aria2DownloadRunner::Run(options, either.get_token());
        return true;
    } catch (const utils::DownloadTransferError& error) {
        logger.Error(error, std::string(failureText));
        return false;
    }
}

} // namespace velquist::services
