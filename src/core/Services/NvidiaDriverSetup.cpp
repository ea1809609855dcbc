#include "velquist/core/Services/NvidiaDriverSetup.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <system_error>

#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/RequirementsRating.h"
#include "velquist/core/Utils/IntegerText.h"
#include "velquist/platform/Registry.h"

namespace velquist::services {

bool IsNvidiaAdapterName(std::string_view name) {
    constexpr std::string_view needle = "nvi";
    const auto found = std::search(name.begin(), name.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    });
    return found != name.end();
}

bool IsNvidiaDCH() {
    const auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine,
                                                 platform::RegistryView::Registry64, AppxApplicationsKey, false);
    if (!key) return false;
    for (const std::string& name : key->GetSubKeyNames()) {
        if (name.find("NVIDIAControlPanel") != std::string::npos) return true;
    }
    return false;
}

NvidiaDriverStartup FindNvidiaDriverOffer(const models::GpuStage& stage, const NvidiaDriverRecommender& recommender,
                                          const logging::Logger& logger, std::stop_token stop) {
    NvidiaDriverStartup result;
    const auto adapter = std::find_if(stage.Gpus.begin(), stage.Gpus.end(), [](const hardware::VideoController& gpu) {
        return IsNvidiaAdapterName(gpu.Name);
    });
    if (adapter == stage.Gpus.end()) return result;
    result.Adapter = *adapter;

    const int gpuNumber = utils::TryParseInt32(GetGPUNumber(adapter->Name)).value_or(0);
    result.InstalledVersion = models::ShortFromWddm(adapter->DriverVersion);
    const auto recommendation =
        recommender.GetNvidiaDriverRecommendation(gpuNumber, stage.IsLaptop, result.InstalledVersion, logger, stop);
    result.Offer = recommender.Decide(recommendation, gpuNumber, stage.IsLaptop, result.InstalledVersion);
    result.IsDCH = IsNvidiaDCH();
    return result;
}

void RemovePartialDriverDownload(const std::filesystem::path& folder, std::string_view fileName,
                                 const logging::Logger& logger) {
    const std::string partial = std::string(fileName) + ".downloading";
    for (const std::string& name : {partial, partial + ".aria2"}) {
        try {
            const std::filesystem::path path = folder / name;
            std::error_code error;
            if (std::filesystem::exists(path, error)) std::filesystem::remove(path);
        } catch (const std::exception& e) {
            logger.Error(e, "删除驱动临时文件异常");
        }
    }
}

int RunDriverInstaller(const std::filesystem::path& driverExePath, bool silent, const ShellRunner& runShell,
                       std::stop_token stop) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(driverExePath, error)) {
        throw platform::FileNotFoundError(driverExePath.string(), "找不到驱动 EXE: " + driverExePath.string());
    }
    platform::ShellExecuteInfo info;
    info.File = driverExePath.string();
    info.Arguments = silent ? DriverInstallerArguments : "";
    info.Verb = "runas";
    info.WorkingDirectory = driverExePath.parent_path();
    std::unique_ptr<platform::Process> process = runShell ? runShell(info) : platform::ShellExecute(info);
    if (!process) throw platform::InvalidOperationError("无法启动安装进程");
    // No limit: only the stop ends the wait early; the installer goes on.
    while (!process->WaitForExit(std::chrono::milliseconds(200))) {
        if (stop.stop_requested()) {
            throw platform::OperationCanceledError("The wait for the driver installer was cancelled.");
        }
    }
    return process->ExitCode().value_or(-1);
}

} // namespace velquist::services
