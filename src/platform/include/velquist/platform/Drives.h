#pragma once
// The machine's drives with their free space. Windows: the drive letters.
// Linux: the mounted file systems (or, when present, drives.json in the
// stand-in state folder).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velquist::platform {

enum class DriveType { Unknown, NoRootDirectory, Removable, Fixed, Network, CDRom, Ram };

struct DriveInfo {
    std::string Name;  // "C:\" on Windows, the mount point on Linux
    DriveType Type = DriveType::Unknown;
    bool IsReady = false;
    std::uint64_t TotalSize = 0;
    std::uint64_t TotalFreeSpace = 0;      // free bytes on the drive
    std::uint64_t AvailableFreeSpace = 0;  // free bytes this user may use
    std::string VolumeLabel;
    std::string FileSystem;
};

std::vector<DriveInfo> GetDrives();

// The drive that holds path (made absolute first): its root letter on Windows,
// the longest mount point that contains it on Linux. nullopt when none does.
std::optional<DriveInfo> GetDriveOf(const std::filesystem::path& path);

} // namespace velquist::platform
