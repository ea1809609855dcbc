#pragma once
// The graphics-driver page's work on this PC: which adapter is NVIDIA's and
// the driver to offer for it, whether the driver model is DCH, the clean-up
// between two download sources, and the installer's run. Blocking, Qt-free.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "velquist/core/Models/Inventory.h"
#include "velquist/core/Services/NvidiaDriverRecommender.h"
#include "velquist/hardware/VideoController.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/Process.h"

namespace velquist::logging {
class Logger;
}

namespace velquist::services {

// Starts a program through the shell; gives null when no process came back.
using ShellRunner = std::function<std::unique_ptr<platform::Process>(const platform::ShellExecuteInfo&)>;

// The key whose sub-keys name the installed store applications.
inline constexpr const char* AppxApplicationsKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Appx\\AppxAllUserStore\\Applications";

// The arguments of a silent install.
inline constexpr const char* DriverInstallerArguments = "-s -clean -noreboot";

// What the page shows for this PC: the first NVIDIA adapter (none: nothing to
// offer), the driver offered for it, its installed version in short form and
// whether the driver model is DCH.
struct NvidiaDriverStartup {
    std::optional<hardware::VideoController> Adapter;
    DriverOffer Offer;
    std::string InstalledVersion;
    bool IsDCH = false;
};

// An adapter is NVIDIA's when its name holds "nvi" in any letter case.
bool IsNvidiaAdapterName(std::string_view name);

// Whether the NVIDIA control panel is installed as a store application (a sub-key
// of AppxApplicationsKey in the 64-bit view whose name holds "NVIDIAControlPanel").
bool IsNvidiaDCH();

// Finds the first NVIDIA adapter of the snapshot's graphics stage, asks the web
// API (the built-in choice without an answer) and reads the driver model. The
// web API and the registry are asked only when there is such an adapter.
NvidiaDriverStartup FindNvidiaDriverOffer(const models::GpuStage& stage, const NvidiaDriverRecommender& recommender,
                                          const logging::Logger& logger, std::stop_token stop);

// Removes what an interrupted download of fileName left in folder: the partial
// file and the engine's control file, with which the engine would resume the
// next source's download onto the previous source's bytes. Failures are logged.
void RemovePartialDriverDownload(const std::filesystem::path& folder, std::string_view fileName,
                                 const logging::Logger& logger);

// Starts the installer elevated through runShell (empty: platform::ShellExecute;
// DriverInstallerArguments when silent) in its own folder and waits for its exit code (-1 when there is
// none). Throws FileNotFoundError naming the file when there is none,
// InvalidOperationError when no process came back, the system's error when the
// start is refused, and OperationCanceledError when stop ends the wait (the
// installer goes on).
int RunDriverInstaller(const std::filesystem::path& driverExePath, bool silent, const ShellRunner& runShell,
                       std::stop_token stop);

} // namespace velquist::services
