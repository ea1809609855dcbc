// The runtime-library page's rules and blocking steps: the components and
// their installers, the download URL's bucket, an installer's run with the
// detection afterwards, and the DirectX repair's choices, extraction and run.
#include "../platform/ScopedTestState.h"
#include "RuntimeStandIn.h"
#include "TestZip.h"

#include "velquist/core/Services/Logging.h"
#include "velquist/core/Services/RuntimeLibraryService.h"
#include "velquist/core/Services/DeploymentSettings.h"
#include "velquist/platform/WindowsPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velquist::models::NetworkEnum;
using velquist::testsupport::RuntimeStandIn;
namespace services = velquist::services;

const std::string kVC14 = "SOFTWARE\\WOW6432Node\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\X64";
const std::string kMsvcp120 = "C:\\windows\\system32\\msvcp120.dll";

// A program the shell stand-in can start: it records its arguments in
// "<name>.args" beside itself and runs the extra shell lines.
fs::path WriteProgram(const fs::path& file, const std::string& lines = {}) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n"
                        << "printf '%s|' \"$@\" > '" << file.string() << ".args'\n"
                        << lines << "\n";
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
    return file;
}

std::string ArgumentsOf(const fs::path& program) { return vqtest::ReadText(program.string() + ".args"); }

std::shared_ptr<velquist::logging::Logger> TestLogger() {
    return velquist::logging::GetLogger("RuntimeLibraryServiceTest");
}

TEST(RuntimeLibraryServiceTest, TheFiveComponentsInTheirOrderWithTheirInstallers) {
    const std::vector<services::RuntimeComponent> expected{
        {"vcredist_x64", "vcredist_x64.exe", " /q /norestart"},
        {"vcredist13_x64", "vcredist13_x64.exe", " /q /norestart"},
        {"vcredist17_x64", "vcredist17_x64.exe", " /q /norestart"},
        {"vcredist19_x64", "vcredist19_x64.exe", " /q /norestart"},
        {"MindVision", "MindVision.exe", ""},
    };
    EXPECT_EQ(services::RuntimeComponents(), expected);
    EXPECT_EQ(services::RuntimeExeDir("/opt/velquist"), fs::path("/opt/velquist/EXE"));
}

TEST(RuntimeLibraryServiceTest, DetectionRunsEveryRuleAndRecheckMatchesNamesExactly) {
    vqtest::StandInScope standIn;
    RuntimeStandIn::CreateMachineKey(kVC14);
    RuntimeStandIn::PutFile(kMsvcp120);
    std::vector<std::pair<std::string, bool>> detected;
    for (const auto& row : services::DetectRuntimeComponents())
        detected.emplace_back(row.Component.Name, row.Installed);
    EXPECT_EQ(detected, (std::vector<std::pair<std::string, bool>>{{"vcredist_x64", false},
                                                                   {"vcredist13_x64", true},
                                                                   {"vcredist17_x64", true},
                                                                   {"vcredist19_x64", true},
                                                                   {"MindVision", false}}));
    const std::pair<const char*, bool> names[] = {
        {"vcredist13_x64", true}, {"vcredist17_x64", true}, {"vcredist19_x64", true}, {"VCREDIST17_X64", false},
        {"vcredist_x64", false},  {"MindVision", false},    {"something else", false}};
    for (const auto& [name, installed] : names) {
        EXPECT_EQ(services::RecheckRuntimeComponent(name), installed) << name;
    }
}

TEST(RuntimeLibraryServiceTest, AFailingRuleFailsTheWholeDetection) {
    vqtest::StandInScope standIn;
    vqtest::WriteText(standIn.Path() / "registry" / "HKLM.json", "{ not json");
    EXPECT_ANY_THROW(services::DetectRuntimeComponents());
}

TEST(RuntimeLibraryServiceTest, TheBucketFollowsTheRegion) {
    velquist::utils::StorageSettings storage =
        velquist::utils::StorageSettings::From(velquist::services::DeploymentSettings());
    storage.CdnBaseUrl = "http://127.0.0.1:9";
    EXPECT_EQ(services::RuntimeDownloadUrl(storage, NetworkEnum::China, "vcredist_x64.exe"),
              "http://127.0.0.1:9/vcredist_x64.exe");
    const std::string southEast = services::RuntimeDownloadUrl(storage, NetworkEnum::SouthEast, "vcredist_x64.exe");
    const std::string usEast = services::RuntimeDownloadUrl(storage, NetworkEnum::USEast, "vcredist_x64.exe");
    EXPECT_NE(southEast.find("zadoziruvorid2"), std::string::npos) << southEast;
    EXPECT_EQ(southEast.find("rezudeziradoz"), std::string::npos) << southEast;
    EXPECT_NE(usEast.find("rezudeziradoz"), std::string::npos) << usEast;
    EXPECT_EQ(services::RuntimeDownloadUrl(storage, static_cast<NetworkEnum>(9), "vcredist_x64.exe"), "");
}

TEST(RuntimeLibraryServiceTest, AnInstallIsFollowedByItsComponentsDetection) {
    vqtest::StandInScope standIn;
    vqtest::TempDir program;
    const fs::path installed = velquist::platform::FromWindowsPath(kMsvcp120);
    const fs::path installer =
        WriteProgram(program.Path() / "EXE" / "vcredist13_x64.exe",
                     "mkdir -p '" + installed.parent_path().string() + "' && : > '" + installed.string() + "'");
    EXPECT_TRUE(services::InstallAndRecheck(installer, " /q /norestart", "vcredist13_x64", program.Path()));
    EXPECT_EQ(ArgumentsOf(installer), "/q|/norestart|");

    // A missing installer runs nothing; the rule still answers.
    EXPECT_FALSE(
        services::InstallAndRecheck(program.Path() / "EXE" / "MindVision.exe", "", "MindVision", program.Path()));
    // An installer that cannot start is thrown.
    std::ofstream(program.Path() / "EXE" / "vcredist_x64.exe") << "not a program";
    EXPECT_ANY_THROW(
        services::InstallAndRecheck(program.Path() / "EXE" / "vcredist_x64.exe", "", "vcredist_x64", program.Path()));
}

TEST(RuntimeLibraryServiceTest, TheRepairStartsFromWhatIsThere) {
    vqtest::TempDir exe;
    const auto files = services::DXRepairFiles::In(exe.Path());
    EXPECT_EQ(files.Archive, exe.Path() / "DirectX_Repair(Enhanced_Edition).zip");
    EXPECT_EQ(files.Folder, exe.Path() / "DX");
    EXPECT_EQ(files.Tool, exe.Path() / "DX" / "DirectX Repair.exe");

    EXPECT_EQ(services::ChooseDXRepairStart(files), services::DXRepairStart::DownloadArchive);
    std::ofstream(files.Archive) << "zip";
    EXPECT_EQ(services::ChooseDXRepairStart(files), services::DXRepairStart::ExtractArchive);
    fs::create_directories(files.Folder);
    // A folder under the tool's name is no tool.
    fs::create_directories(files.Tool);
    EXPECT_EQ(services::ChooseDXRepairStart(files), services::DXRepairStart::ExtractArchive);
    fs::remove(files.Tool);
    std::ofstream(files.Tool) << "tool";
    EXPECT_EQ(services::ChooseDXRepairStart(files), services::DXRepairStart::RunTool);
    fs::remove(files.Archive);
    EXPECT_EQ(services::ChooseDXRepairStart(files), services::DXRepairStart::RunTool);
}

TEST(RuntimeLibraryServiceTest, TheLanguageArgumentIsEnglishOnlyForEnUs) {
    const std::pair<const char*, const char*> cases[] = {{"en-US", "/English"}, {"de-DE", "/Chinese"},
                                                         {"zh-CN", "/Chinese"}, {"en-us", "/Chinese"},
                                                         {"en", "/Chinese"},    {"", "/Chinese"}};
    for (const auto& [language, argument] : cases) {
        EXPECT_EQ(services::DXRepairLanguageArgument(language), argument) << language;
    }
}

TEST(RuntimeLibraryServiceTest, TheToolRunsWithItsLanguageAfterAnExtractionWhenAsked) {
    vqtest::TempDir program;
    const auto files = services::DXRepairFiles::In(program.Path() / "EXE");
    WriteProgram(files.Tool);
    EXPECT_TRUE(services::ExtractAndRunDXRepair(files, false, "en-US", program.Path(), *TestLogger()));
    EXPECT_EQ(ArgumentsOf(files.Tool), "/English|");

    // Extracted: the archive's files land in the tool's folder and the archive stays.
    fs::remove_all(files.Folder);
    velquist::testsupport::MakeZip(files.Archive, {{"Data/readme.txt", "dx"}});
    EXPECT_TRUE(services::ExtractAndRunDXRepair(files, true, "de-DE", program.Path(), *TestLogger()));
    EXPECT_EQ(vqtest::ReadText(files.Folder / "Data" / "readme.txt"), "dx");
    EXPECT_TRUE(fs::exists(files.Archive));
    // No tool in the archive: nothing ran.
    EXPECT_FALSE(fs::exists(files.Tool.string() + ".args"));
}

TEST(RuntimeLibraryServiceTest, AFailedExtractionRemovesArchiveAndFolderAndRunsNothing) {
    vqtest::TempDir program;
    const auto files = services::DXRepairFiles::In(program.Path() / "EXE");
    fs::create_directories(files.Folder);
    std::ofstream(files.Folder / "partial.txt") << "left over";
    std::ofstream(files.Archive) << "this is no zip archive";
    EXPECT_FALSE(services::ExtractAndRunDXRepair(files, true, "en-US", program.Path(), *TestLogger()));
    EXPECT_FALSE(fs::exists(files.Archive));
    EXPECT_FALSE(fs::exists(files.Folder));
}

// An archive larger than the free space is refused before anything is
// written, and ends as any failed extraction: archive and folder removed,
// nothing run.
TEST(RuntimeLibraryServiceTest, AnArchiveLargerThanTheFreeSpaceIsAFailedExtraction) {
    vqtest::StandInScope standIn;
    vqtest::WriteText(standIn.Path() / "drives.json",
                      R"([{"Name":"/","Type":"Fixed","TotalFreeSpace":4095,"IsReady":true}])");
    vqtest::TempDir program;
    const auto files = services::DXRepairFiles::In(program.Path() / "EXE");
    fs::create_directories(program.Path() / "EXE");
    velquist::testsupport::MakeZip(files.Archive, {{"DirectX Repair.exe", std::string(4096, 'x')}});
    EXPECT_FALSE(services::ExtractAndRunDXRepair(files, true, "en-US", program.Path(), *TestLogger()));
    EXPECT_FALSE(fs::exists(files.Archive));
    EXPECT_FALSE(fs::exists(files.Folder));
}

TEST(RuntimeLibraryServiceTest, AToolThatCannotStartIsThrown) {
    vqtest::TempDir program;
    const auto files = services::DXRepairFiles::In(program.Path() / "EXE");
    fs::create_directories(files.Folder);
    std::ofstream(files.Tool) << "not a program";
    EXPECT_ANY_THROW(services::ExtractAndRunDXRepair(files, false, "en-US", program.Path(), *TestLogger()));
}

} // namespace
