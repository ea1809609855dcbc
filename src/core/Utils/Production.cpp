#include "velquist/core/Utils/Production.h"

#include "velquist/platform/Drives.h"
#include "velquist/platform/Environment.h"
#include "velquist/platform/Registry.h"

#include <cctype>
#include <mutex>
#include <optional>

namespace velquist::utils {

namespace {

using namespace velquist::platform;

constexpr std::int64_t kMinimumFreeMB = 1024;

std::mutex& PathMutex() {
    static std::mutex m;
    return m;
}
std::string& InstallPathStore() {
    static std::string s;
    return s;
}
std::string& DataPathStore() {
    static std::string s;
    return s;
}

// A text value of the key; an expandable text is expanded. Other kinds count as absent.
std::optional<std::string> ReadPath(const RegistryKey& key, const std::string& name) {
    const auto value = key.GetValue(name);
    if (!value) return std::nullopt;
    const auto* text = std::get_if<std::string>(&value->Data);
    if (!text) return std::nullopt;
    if (value->Kind == RegistryValueKind::String) return *text;
    if (value->Kind == RegistryValueKind::ExpandString) return ExpandEnvironmentVariables(*text);
    return std::nullopt;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The recorded folder when its drive has room, else the default one.
std::string Choose(const std::optional<std::string>& recorded, const std::string& fallbackRoot,
                   std::string_view folderName) {
    if (recorded && Production::GetHardDiskSpace(Production::PathRoot(*recorded)) >= kMinimumFreeMB) return *recorded;
    return fallbackRoot + std::string(folderName);
}

} // namespace

std::string Production::InstallPath() {
    std::lock_guard lock(PathMutex());
    return InstallPathStore();
}

std::string Production::DataPath() {
    std::lock_guard lock(PathMutex());
    return DataPathStore();
}

void Production::SetInstallPath(std::string value) {
    std::lock_guard lock(PathMutex());
    InstallPathStore() = std::move(value);
}

void Production::SetDataPath(std::string value) {
    std::lock_guard lock(PathMutex());
    DataPathStore() = std::move(value);
}

std::string Production::PathRoot(std::string_view path) {
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return std::string(path.substr(0, path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2));
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\server\share
        std::size_t end = 2;
        for (int parts = 0; end < path.size(); ++end) {
            if (IsSeparator(path[end]) && ++parts == 2) break;
        }
        return std::string(path.substr(0, end));
    }
    if (!path.empty() && IsSeparator(path[0])) return std::string(path.substr(0, 1));
    return {};
}

std::int64_t Production::GetHardDiskSpace(std::string_view hardDiskName) {
    // Only the drive asked about is read: another drive's volume (a mapped
    // share that is gone, an empty card reader) may take long to answer.
    const auto space = GetDriveSpace(hardDiskName);
    return space ? static_cast<std::int64_t>(space->TotalFreeSpace / (1024 * 1024)) : 0;
}

std::string Production::GetSystemPath() { return SystemDriveRoot().string().substr(0, 3); }

std::string Production::GetDataPath() {
    const std::string systemPath = GetSystemPath();
    std::string chosen;
    std::uint64_t best = 0;
    // The type comes from the drive list; only the candidates' space is read.
    for (const DriveEntry& drive : ListDrives()) {
        if (drive.Type == DriveType::CDRom || drive.Type == DriveType::Removable || drive.Type == DriveType::Network)
            continue;
        if (drive.Name == systemPath) continue;
        // A drive that is not ready has no free space to offer.
        const auto space = GetDriveSpace(drive.Name);
        if (space && space->TotalFreeSpace > best) {
            best = space->TotalFreeSpace;
            chosen = drive.Name;
        }
    }
    return chosen.empty() ? systemPath : chosen;
}

void Production::Init() {
    try {
        const std::string keyPath =
            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{" + std::string(ProductionCode) + "}";
        const auto key = RegistryKey::Open(RegistryHive::LocalMachine, RegistryView::Registry64, keyPath, false);
        if (!key) return;
        SetInstallPath(Choose(ReadPath(*key, "InstallLocation"), GetSystemPath(), InstallFolderName));
        const auto recordedData = ReadPath(*key, "DataPath");
        if (recordedData && GetHardDiskSpace(PathRoot(*recordedData)) >= kMinimumFreeMB)
            SetDataPath(*recordedData);
        else
            SetDataPath(GetDataPath() + std::string(TervanDataName));
    } catch (...) {
        // The scanner's folders are a hint for the pages; a failure leaves what was found so far.
    }
}

} // namespace velquist::utils
