#pragma once
// The rules and blocking steps of the runtime-library page: the five
// components with their installers, the installers' folder and download URLs,
// the run of an installer with the component's detection afterwards, and the
// DirectX repair's files, choices and run. Blocking: the page runs the steps
// on a worker thread.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "velquist/core/Models/NetworkEnum.h"
#include "velquist/core/Utils/S3Presign.h"

namespace velquist::logging {
class Logger;
}

namespace velquist::services {

// One runtime component: its row name, its installer's object key in storage
// (also the installer's file name in the "EXE" folder) and the installer's
// arguments (they begin with a blank, as written).
struct RuntimeComponent {
    std::string Name;
    std::string ObjectKey;
    std::string InstallArgs;

    bool operator==(const RuntimeComponent&) const = default;
};

// A component with its detection result.
struct DetectedRuntimeComponent {
    RuntimeComponent Component;
    bool Installed = false;
};

// The folder "EXE" under a program folder: installers, the download engine
// and the DirectX repair files.
std::filesystem::path RuntimeExeDir(const std::filesystem::path& programFolder);

// The five components in the page's order.
const std::vector<RuntimeComponent>& RuntimeComponents();

// Runs all five detection rules before it gives anything, so a failing rule
// (thrown) leaves the caller's rows as they are.
std::vector<DetectedRuntimeComponent> DetectRuntimeComponents();

// The detection rule of the component of that name (compared ordinally);
// false for any other name.
bool RecheckRuntimeComponent(std::string_view name);

// Whether the installer (or any file) is there; a path that cannot be
// examined counts as absent.
bool InstallerPresent(const std::filesystem::path& file);

// The URL of an object in the region's storage: the South-East Asia bucket for
// that region, the main bucket for every other value; "" where the region has
// none.
std::string RuntimeDownloadUrl(const utils::StorageSettings& storage, models::NetworkEnum network,
                               std::string_view objectKey);

// Starts the installer through the shell and waits for its end (nothing when
// the file is missing), then runs the component's detection rule again and
// gives its result. A failure to start, or of the rule, is thrown.
bool InstallAndRecheck(const std::filesystem::path& installer, const std::string& arguments, std::string_view name,
                       const std::filesystem::path& programFolder);

// The DirectX repair tool's files below the "EXE" folder.
struct DXRepairFiles {
    static constexpr const char* ArchiveName = "DirectX_Repair(Enhanced_Edition).zip";
    static constexpr const char* FolderName = "DX";
    static constexpr const char* ToolName = "DirectX Repair.exe";

    // The archive; its file name is also its object key in storage.
    std::filesystem::path Archive;
    // Where the archive is extracted: the tool's folder.
    std::filesystem::path Folder;
    std::filesystem::path Tool;

    static DXRepairFiles In(const std::filesystem::path& exeDir);
};

// What a click on the DirectX repair button starts with.
enum class DXRepairStart {
    // The tool is extracted already: it runs at once.
    RunTool,
    // The archive is there: extracted, then the tool runs.
    ExtractArchive,
    // Neither: the archive is downloaded first.
    DownloadArchive,
};
DXRepairStart ChooseDXRepairStart(const DXRepairFiles& files);

// "/English" for exactly "en-US", "/Chinese" for every other language.
std::string DXRepairLanguageArgument(std::string_view language);

// Extracts the archive first when asked, then runs the tool with the
// language's argument and waits for its end. False, with nothing run, when the
// extraction failed (logged): the archive and the folder are removed then, so
// the next click downloads the archive again rather than failing the same way.
// A failure to start the tool is thrown.
bool ExtractAndRunDXRepair(const DXRepairFiles& files, bool extract, std::string_view language,
                           const std::filesystem::path& programFolder, const logging::Logger& logger);

} // namespace velquist::services
