#include "velquist/core/Services/RuntimeLibraryService.h"

#include <system_error>

#include "velquist/core/Utils/NetworkUtils.h"
#include "velquist/core/Utils/RuntimeLibraryCheck.h"
#include "velquist/core/Utils/SetupProgram.h"
#include "velquist/core/Utils/ZipExtractor.h"

namespace velquist::services {

namespace fs = std::filesystem;
using utils::RuntimeLibraryCheck;

fs::path RuntimeExeDir(const fs::path& programFolder) { return programFolder / "EXE"; }

const std::vector<RuntimeComponent>& RuntimeComponents() {
    static const std::vector<RuntimeComponent> components{
        {"vcredist_x64", "vcredist_x64.exe", " /q /norestart"},
        {"vcredist13_x64", "vcredist13_x64.exe", " /q /norestart"},
        {"vcredist17_x64", "vcredist17_x64.exe", " /q /norestart"},
        {"vcredist19_x64", "vcredist19_x64.exe", " /q /norestart"},
        {"MindVision", "MindVision.exe", ""},
    };
    return components;
}

std::vector<DetectedRuntimeComponent> DetectRuntimeComponents() {
    const bool installed[] = {RuntimeLibraryCheck::CheckVC64(), RuntimeLibraryCheck::CheckVC13(),
                              RuntimeLibraryCheck::CheckVC17(), RuntimeLibraryCheck::CheckVC19(),
                              RuntimeLibraryCheck::CheckForMindVision()};
    std::vector<DetectedRuntimeComponent> detected;
    const auto& components = RuntimeComponents();
    for (std::size_t i = 0; i < components.size(); ++i) detected.push_back({components[i], installed[i]});
    return detected;
}

bool RecheckRuntimeComponent(std::string_view name) {
    if (name == "vcredist_x64") return RuntimeLibraryCheck::CheckVC64();
    if (name == "vcredist13_x64") return RuntimeLibraryCheck::CheckVC13();
    if (name == "vcredist17_x64") return RuntimeLibraryCheck::CheckVC17();
    if (name == "vcredist19_x64") return RuntimeLibraryCheck::CheckVC19();
    if (name == "MindVision") return RuntimeLibraryCheck::CheckForMindVision();
    return false;
}

bool InstallerPresent(const fs::path& file) {
    std::error_code error;
    return fs::is_regular_file(file, error);
}

std::string RuntimeDownloadUrl(const utils::StorageSettings& storage, models::NetworkEnum network,
                               std::string_view objectKey) {
    const std::string_view bucket = network == models::NetworkEnum::SouthEast ? utils::NetworkUtils::SouthEastBucket
                                                                              : utils::NetworkUtils::MainBucket;
    return utils::NetworkUtils::GetDownloadUrl(storage, network, bucket, objectKey);
}

bool InstallAndRecheck(const fs::path& installer, const std::string& arguments, std::string_view name,
                       const fs::path& programFolder) {
    utils::RunSetupProgram(installer, arguments, programFolder);
    return RecheckRuntimeComponent(name);
}

DXRepairFiles DXRepairFiles::In(const fs::path& exeDir) {
    DXRepairFiles files;
    files.Archive = exeDir / ArchiveName;
    files.Folder = exeDir / FolderName;
    files.Tool = files.Folder / ToolName;
    return files;
}

DXRepairStart ChooseDXRepairStart(const DXRepairFiles& files) {
    if (InstallerPresent(files.Tool)) return DXRepairStart::RunTool;
    // An archive that is already there is used without a new download.
    if (InstallerPresent(files.Archive)) return DXRepairStart::ExtractArchive;
    return DXRepairStart::DownloadArchive;
}

std::string DXRepairLanguageArgument(std::string_view language) {
    return language == "en-US" ? "/English" : "/Chinese";
}

bool ExtractAndRunDXRepair(const DXRepairFiles& files, bool extract, std::string_view language,
                           const fs::path& programFolder, const logging::Logger& logger) {
    if (extract && !utils::TryExtractZipArchive(files.Archive, files.Folder, logger)) {
        // A damaged archive would fail the same way on every click.
        std::error_code ignored;
        fs::remove(files.Archive, ignored);
        fs::remove_all(files.Folder, ignored);
        return false;
    }
    utils::RunSetupProgram(files.Tool, DXRepairLanguageArgument(language), programFolder);
    return true;
}

} // namespace velquist::services
