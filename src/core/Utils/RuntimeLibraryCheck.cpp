#include "RuntimeLibraryCheck.h"

#include "velquist/platform/Errors.h"
#include "velquist/platform/FileVersion.h"
#include "velquist/platform/Registry.h"
#include "velquist/platform/WindowsPath.h"

#include <filesystem>
#include <string>

namespace velquist::utils {

namespace {

using platform::RegistryHive;
using platform::RegistryKey;
using platform::RegistryView;

constexpr const char* kVC10UninstallKeyA =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{DA5E371C-6333-3D8A-93A4-6FD5B20BCC6E}";
constexpr const char* kVC10UninstallKeyB =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1D8E6291-B0D5-35EC-8441-6616F567A0F7}";
// The 64-bit runtimes of version 14 (2015 and later) write their key under
// WOW6432Node even in the 64-bit view.
constexpr const char* kVC14RuntimeKey = "SOFTWARE\\WOW6432Node\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\X64";
constexpr const char* kMindVisionKey = "SOFTWARE\\MindVision\\Settings";
// A fixed path, not derived from the system directory.
constexpr const char* kVC13Library = "C:\\windows\\system32\\msvcp120.dll";
constexpr const char* kMindVisionLibrary = "Program Files (x86)\\MindVision\\SDK\\MVCAMSDK.dll";
constexpr const char* kMindVisionVersion = "2.1.10.196";

// Opens the key read-only and closes it at once (the key object's end).
bool MachineKeyExists(const char* subKey) {
    return RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64, subKey, false).has_value();
}

// As a plain existence test: a path that cannot be examined is no file.
bool FileExists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

// "C:\" for "C:\Windows\system32".
std::string DriveRootOf(const std::string& windowsPath) {
    if (windowsPath.size() < 2 || windowsPath[1] != ':')
        throw platform::InvalidOperationError("The system directory has no drive letter: " + windowsPath);
    return windowsPath.substr(0, 2) + "\\";
}

} // namespace

bool RuntimeLibraryCheck::CheckVC64() {
    // Both keys are tested, as the installer of either build may have left one.
    const bool first = MachineKeyExists(kVC10UninstallKeyA);
    const bool second = MachineKeyExists(kVC10UninstallKeyB);
    return first || second;
}

bool RuntimeLibraryCheck::CheckVC13() { return FileExists(platform::FromWindowsPath(kVC13Library)); }

bool RuntimeLibraryCheck::CheckVC17() { return MachineKeyExists(kVC14RuntimeKey); }

bool RuntimeLibraryCheck::CheckVC19() { return MachineKeyExists(kVC14RuntimeKey); }

bool RuntimeLibraryCheck::CheckMindVisionRegistry() { return MachineKeyExists(kMindVisionKey); }

bool RuntimeLibraryCheck::CheckMindVisionFiles() {
    const std::string library = DriveRootOf(platform::WindowsSystemDirectoryText()) + kMindVisionLibrary;
    const std::filesystem::path file = platform::FromWindowsPath(library);
    if (!FileExists(file)) return false;
    const auto version = platform::FileVersionText(file);
    return version && *version == kMindVisionVersion;
}

bool RuntimeLibraryCheck::CheckForMindVision() { return CheckMindVisionRegistry() && CheckMindVisionFiles(); }

} // namespace velquist::utils
