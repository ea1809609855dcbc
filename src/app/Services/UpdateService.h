#pragma once
// Keeps one self-updater per server region and offers the About window the
// check of the region's feed and the hand-off of a downloaded installer. Its
// members are used on the UI thread only; the network and file work runs on
// the worker pool.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFuture>

#include "velquist/core/Models/NetworkEnum.h"
#include "velquist/core/Services/AppCastUpdater.h"

namespace velquist::services {

class DeploymentSettings;

struct UpdateServiceOptions {
    std::string AppCastUrlCN;
    std::string AppCastUrlUS;
    std::string AppCastUrlSouthEast;
    std::string PublicKey;
    std::vector<std::string> AllowedDownloadHosts;
    std::shared_ptr<const HttpClient> Http;
    std::string InstalledVersion;
    // Empty: the program's own folder, executable and process.
    std::filesystem::path ProgramFolder;
    std::filesystem::path Executable;
    int ProcessId = 0;
    int WaitPasses = 90;
    // Empty: QCoreApplication::exit(0), queued to the UI thread.
    std::function<void()> CloseApplication;
    // Empty: the platform's detached start.
    std::function<int(const platform::DetachedStartInfo&)> StartScript;

    // The deployment's feeds, key and download hosts, the running version.
    static UpdateServiceOptions FromDeployment(const DeploymentSettings& deployment,
                                               std::shared_ptr<const HttpClient> http);
};

class UpdateService {
public:
    UpdateService() = delete;

    // Set once at start-up, before the first check (tests set it again and
    // Reset between cases).
    static void Configure(UpdateServiceOptions options);
    static void Reset();

    // Makes the self-updater of one slot when the slot is empty.
    static void Initialize(std::shared_ptr<AppCastUpdater>& updater, const std::string& appCastUrl);

    // Checks the feed of the region. The future fails with InvalidOperationError
    // "Updater not initialized." for a value that names no region.
    static QFuture<UpdateCheckResult> CheckForUpdatesAsync(models::NetworkEnum network);

    // Hands the installer to the self-updater of the last check. Error when no
    // check has been made.
    static QFuture<InstallOutcome> InstallAsync(const AppCastItem& appCastItem,
                                                const std::filesystem::path& downloadFilePath);

    static std::filesystem::path ProgramFolder();

    // For tests: the slots and the current updater.
    static std::shared_ptr<AppCastUpdater> Slot(models::NetworkEnum network);
    static std::shared_ptr<AppCastUpdater> Current();
};

} // namespace velquist::services
