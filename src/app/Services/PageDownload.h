#pragma once
// The pages' one download function, run on a worker by their flows.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Threading/Background.h"
#include "velquist/core/Utils/Aria2DownloadRunner.h"

namespace velquist::logging {
class Logger;
}

namespace velquist::services {

class DeploymentSettings;

// What every page's downloads share; one instance, filled at start-up from
// the deployment settings and handed to the pages by App::ConfigureServices.
struct DownloadSettings {
    // The folder that holds the engine under "EXE"; empty: the program's folder.
    std::filesystem::path ProgramFolder;
    // The deployment's allowedDownloadHosts; an empty list refuses every URL.
    std::vector<std::string> AllowedHosts;
    std::chrono::milliseconds ReadyTimeout{5000};
    std::chrono::milliseconds PollInterval{1000};

    static DownloadSettings From(const DeploymentSettings& deployment, std::filesystem::path programFolder);
};

// One download of a page.
struct PageDownload {
    int RpcPort = utils::Aria2DownloadRunner::DriverPort;
    std::filesystem::path Folder;
    std::string Url;
    std::string FileName;
    // Optional: how the request presents itself, for a site that serves its
    // files to browsers only.
    std::optional<std::string> UserAgent;
    std::optional<std::string> Referer;
    bool ForceSingleConnection = false;
    std::optional<std::vector<std::optional<std::string>>> ExtraHeaders;
    // Optional; called on the worker once the engine answers.
    std::function<void()> OnEngineReady;
};

// Runs one download on the calling worker and blocks until it ends; stop or
// the program's end stops it. progress (optional) gets each percentage. True
// when the file is complete; false after a failed transfer, which is logged as
// failureText. Other failures (no engine, a busy port, a stop) are thrown.
bool RunPageDownload(const DownloadSettings& settings, const PageDownload& download, std::stop_token stop,
                     const threading::ProgressSink<double>& progress, logging::Logger& logger,
                     std::string_view failureText);

} // namespace velquist::services
