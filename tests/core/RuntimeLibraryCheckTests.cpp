#include "../platform/ScopedTestState.h"
#include "RuntimeStandIn.h"

#include "velquist/core/Utils/RuntimeLibraryCheck.h"
#include "velquist/platform/Errors.h"
#include "velquist/platform/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>

using velquist::testsupport::RuntimeStandIn;
using velquist::utils::RuntimeLibraryCheck;
using namespace velquist::platform;
namespace fs = std::filesystem;

namespace {

struct Detected {
    bool VC64 = false;
    bool VC13 = false;
    bool VC17 = false;
    bool VC19 = false;
    bool MindVisionRegistry = false;
    bool MindVisionFiles = false;
    bool MindVision = false;

    bool operator==(const Detected&) const = default;

    static Detected Run() {
        return {RuntimeLibraryCheck::CheckVC64(),
                RuntimeLibraryCheck::CheckVC13(),
                RuntimeLibraryCheck::CheckVC17(),
                RuntimeLibraryCheck::CheckVC19(),
                RuntimeLibraryCheck::CheckMindVisionRegistry(),
                RuntimeLibraryCheck::CheckMindVisionFiles(),
                RuntimeLibraryCheck::CheckForMindVision()};
    }
};

std::ostream& operator<<(std::ostream& out, const Detected& d) {
    return out << "{VC64 " << d.VC64 << ", VC13 " << d.VC13 << ", VC17 " << d.VC17 << ", VC19 " << d.VC19
               << ", MindVisionRegistry " << d.MindVisionRegistry << ", MindVisionFiles " << d.MindVisionFiles
               << ", MindVision " << d.MindVision << "}";
}

const std::string kVC10A =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{DA5E371C-6333-3D8A-93A4-6FD5B20BCC6E}";
const std::string kVC10B =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1D8E6291-B0D5-35EC-8441-6616F567A0F7}";
const std::string kVC14 = "SOFTWARE\\WOW6432Node\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\X64";
const std::string kMindVisionKey = "SOFTWARE\\MindVision\\Settings";
const std::string kMsvcp120 = "C:\\windows\\system32\\msvcp120.dll";
const std::string kMindVisionOnC = "C:\\Program Files (x86)\\MindVision\\SDK\\MVCAMSDK.dll";
const std::string kMindVisionOnD = "D:\\Program Files (x86)\\MindVision\\SDK\\MVCAMSDK.dll";

void Key(const std::string& subKey) { RuntimeStandIn::CreateMachineKey(subKey); }

void Library(const std::string& windowsPath, const std::optional<std::string>& version) {
    RuntimeStandIn::PutFile(windowsPath);
    RuntimeStandIn::SetFileVersionText(windowsPath, version);
}

struct DetectionCase {
    const char* Name;
    std::function<void()> Stage;
    Detected Expected;
};

// Expected values: {VC64, VC13, VC17, VC19, MindVisionRegistry, MindVisionFiles, MindVision}.
const DetectionCase kCases[] = {
    {"nothing installed", [] {}, {}},
    {"first 2010 uninstall key alone", [] { Key(kVC10A); }, {true}},
    {"second 2010 uninstall key alone", [] { Key(kVC10B); }, {true}},
    {"both 2010 uninstall keys", [] { Key(kVC10A), Key(kVC10B); }, {true}},
    {"2010 key spelt in another case",
     [] {
         Key("software\\microsoft\\windows\\currentversion\\uninstall\\"
             "{da5e371c-6333-3d8a-93a4-6fd5b20bcc6e}");
     },
     {true}},
    {"only the parent of the 2010 keys", [] { Key("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"); }, {}},
    {"2010 key in the 32-bit view only",
     [] { RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Registry32, kVC10A); },
     {}},
    {"2010 key under HKEY_CURRENT_USER",
     [] { RegistryKey::CreateSubKey(RegistryHive::CurrentUser, RegistryView::Registry64, kVC10A); },
     {}},
    {"version 14 key, empty", [] { Key(kVC14); }, {false, false, true, true}},
    {"version 14 key written through the 32-bit view",
     [] {
         RegistryKey::CreateSubKey(RegistryHive::LocalMachine, RegistryView::Registry32,
                                   "SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\X64");
     },
     {false, false, true, true}},
    {"version 14 key without WOW6432Node",
     [] { Key("SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\X64"); },
     {}},
    {"version 14 key's parent only", [] { Key("SOFTWARE\\WOW6432Node\\Microsoft\\VisualStudio\\14.0\\VC"); }, {}},
    {"msvcp120 at the fixed path", [] { RuntimeStandIn::PutFile(kMsvcp120); }, {false, true}},
    {"msvcp120 spelt in another case on disk",
     [] { RuntimeStandIn::PutFile("C:\\Windows\\System32\\MSVCP120.DLL"); },
     {false, true}},
    {"msvcp120 is a folder", [] { fs::create_directories(FromWindowsPath(kMsvcp120)); }, {}},
    {"msvcp120 elsewhere on C:", [] { RuntimeStandIn::PutFile("C:\\Windows\\SysWOW64\\msvcp120.dll"); }, {}},
    {"Windows on D: with msvcp120 on D:",
     [] {
         RuntimeStandIn::SetWindowsSystemDirectory("D:\\Windows\\system32");
         RuntimeStandIn::PutFile("D:\\Windows\\system32\\msvcp120.dll");
     },
     {}},
    {"Windows on D: with msvcp120 on C:",
     [] {
         RuntimeStandIn::SetWindowsSystemDirectory("D:\\Windows\\system32");
         RuntimeStandIn::PutFile(kMsvcp120);
     },
     {false, true}},
    {"MindVision key and library 2.1.10.196",
     [] { Key(kMindVisionKey), Library(kMindVisionOnC, "2.1.10.196"); },
     {false, false, false, false, true, true, true}},
    {"MindVision library of an older build",
     [] { Key(kMindVisionKey), Library(kMindVisionOnC, "2.1.10.195"); },
     {false, false, false, false, true, false, false}},
    {"MindVision version written with commas",
     [] { Key(kMindVisionKey), Library(kMindVisionOnC, "2, 1, 10, 196"); },
     {false, false, false, false, true, false, false}},
    {"MindVision version with a trailing blank",
     [] { Key(kMindVisionKey), Library(kMindVisionOnC, "2.1.10.196 "); },
     {false, false, false, false, true, false, false}},
    {"MindVision library without a version text",
     [] { Key(kMindVisionKey), Library(kMindVisionOnC, std::nullopt); },
     {false, false, false, false, true, false, false}},
    {"MindVision key without the library", [] { Key(kMindVisionKey); }, {false, false, false, false, true}},
    {"MindVision library without the key",
     [] { Library(kMindVisionOnC, "2.1.10.196"); },
     {false, false, false, false, false, true, false}},
    {"MindVision key's parent only",
     [] { Key("SOFTWARE\\MindVision"), Library(kMindVisionOnC, "2.1.10.196"); },
     {false, false, false, false, false, true, false}},
    {"Windows on D:, MindVision on C: only",
     [] {
         RuntimeStandIn::SetWindowsSystemDirectory("D:\\Windows\\system32");
         Key(kMindVisionKey), Library(kMindVisionOnC, "2.1.10.196");
     },
     {false, false, false, false, true, false, false}},
    {"Windows on D:, MindVision on D:",
     [] {
         RuntimeStandIn::SetWindowsSystemDirectory("D:\\Windows\\system32");
         Key(kMindVisionKey), Library(kMindVisionOnD, "2.1.10.196");
     },
     {false, false, false, false, true, true, true}},
    {"system directory spelt in lower case on d:",
     [] {
         RuntimeStandIn::SetWindowsSystemDirectory("d:\\windows\\system32");
         Key(kMindVisionKey), Library(kMindVisionOnD, "2.1.10.196");
     },
     {false, false, false, false, true, true, true}},
    {"everything installed",
     [] {
         Key(kVC10B), Key(kVC14), Key(kMindVisionKey);
         RuntimeStandIn::PutFile(kMsvcp120);
         Library(kMindVisionOnC, "2.1.10.196");
     },
     {true, true, true, true, true, true, true}},
};

TEST(RuntimeLibraryCheckTest, EachRuleFollowsItsKeysAndFiles) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        vqtest::StandInScope standIn;
        c.Stage();
        EXPECT_EQ(Detected::Run(), c.Expected);
    }
}

TEST(RuntimeLibraryCheckTest, RemovingTheVersion14KeyTakesBothComponentsAway) {
    vqtest::StandInScope standIn;
    Key(kVC14);
    Key(kVC10A);
    ASSERT_TRUE(RuntimeLibraryCheck::CheckVC17());
    ASSERT_TRUE(RuntimeLibraryCheck::CheckVC19());
    RuntimeStandIn::RemoveMachineKey("software\\wow6432node\\microsoft\\visualstudio\\14.0\\vc\\runtimes\\x64");
    EXPECT_FALSE(RuntimeLibraryCheck::CheckVC17());
    EXPECT_FALSE(RuntimeLibraryCheck::CheckVC19());
    EXPECT_TRUE(RuntimeLibraryCheck::CheckVC64());
}

TEST(RuntimeLibraryCheckTest, LibraryIsNotReadWithoutTheKey) {
    vqtest::StandInScope standIn;
    RuntimeStandIn::PutFile(kMindVisionOnC);
    RuntimeStandIn::MakeFileVersionUnreadable(kMindVisionOnC);
    // The read would fail, so reaching it would throw.
    EXPECT_THROW(RuntimeLibraryCheck::CheckMindVisionFiles(), NativeError);
    EXPECT_NO_THROW(EXPECT_FALSE(RuntimeLibraryCheck::CheckForMindVision()));
}

TEST(RuntimeLibraryCheckTest, VersionReadFailurePassesThroughOnceTheKeyExists) {
    vqtest::StandInScope standIn;
    Key(kMindVisionKey);
    RuntimeStandIn::PutFile(kMindVisionOnC);
    RuntimeStandIn::MakeFileVersionUnreadable(kMindVisionOnC);
    try {
        RuntimeLibraryCheck::CheckForMindVision();
        ADD_FAILURE() << "the failed version read was swallowed";
    } catch (const NativeError& e) {
        EXPECT_EQ(e.NativeErrorCode(), EIO);
    }
}

TEST(RuntimeLibraryCheckTest, RegistryFailurePassesThrough) {
    vqtest::StandInScope standIn;
    vqtest::WriteText(standIn.Path() / "registry" / "HKLM.json", "{ not json");
    EXPECT_THROW(RuntimeLibraryCheck::CheckVC64(), NativeError);
    EXPECT_THROW(RuntimeLibraryCheck::CheckVC17(), NativeError);
    EXPECT_THROW(RuntimeLibraryCheck::CheckVC19(), NativeError);
    EXPECT_THROW(RuntimeLibraryCheck::CheckMindVisionRegistry(), NativeError);
    EXPECT_THROW(RuntimeLibraryCheck::CheckForMindVision(), NativeError);
    // The file rule does not touch the registry.
    RuntimeStandIn::PutFile(kMsvcp120);
    EXPECT_TRUE(RuntimeLibraryCheck::CheckVC13());
}

TEST(RuntimeLibraryCheckTest, SystemDirectoryWithoutDriveLetterIsAnError) {
    vqtest::StandInScope standIn;
    RuntimeStandIn::SetWindowsSystemDirectory("\\\\server\\share\\system32");
    Key(kMindVisionKey);
    EXPECT_THROW(RuntimeLibraryCheck::CheckMindVisionFiles(), InvalidOperationError);
    EXPECT_THROW(RuntimeLibraryCheck::CheckForMindVision(), InvalidOperationError);
}

std::map<fs::path, std::string> Snapshot(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path()] = entry.is_regular_file() ? vqtest::ReadText(entry.path()) : "<folder>";
    return files;
}

TEST(RuntimeLibraryCheckTest, RulesChangeNothing) {
    vqtest::StandInScope standIn;
    Key(kVC10A), Key(kVC14), Key(kMindVisionKey);
    RuntimeStandIn::PutFile(kMsvcp120);
    Library(kMindVisionOnC, "2.1.10.196");
    const auto before = Snapshot(standIn.Path());
    EXPECT_EQ(Detected::Run(), (Detected{true, true, true, true, true, true, true}));
    EXPECT_EQ(Snapshot(standIn.Path()), before);

    vqtest::StandInScope empty;
    EXPECT_EQ(Detected::Run(), Detected{});
    EXPECT_TRUE(fs::is_empty(empty.Path())) << "a rule created state of its own";
}

} // namespace
