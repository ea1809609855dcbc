#pragma once
// The machine's drives with their free space. Windows: the drive letters.
// Linux: the mounted file systems (or, when present, drives.json in the
// stand-in state folder, where an entry's "FreeSpaceReadable": false makes
// every read of its space fail with an I/O error; a list with an entry whose
// "Name" is empty is malformed, and every call refuses it).
// GetVolumeSpaceOf measures the volume that holds a path, whether or not it
// is one of these drives.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquist::platform {

enum class DriveType { Unknown, NoRootDirectory, Removable, Fixed, Network, CDRom, Ram };

struct DriveInfo {
    std::string Name; // "C:\" on Windows, the mount point on Linux
    DriveType Type = DriveType::Unknown;
    bool IsReady = false;
    std::uint64_t TotalSize = 0;
    std::uint64_t TotalFreeSpace = 0;     // free bytes on the drive
    std::uint64_t AvailableFreeSpace = 0; // free bytes this user may use
    std::string VolumeLabel;
    std::string FileSystem;
};

// Every drive with its volume data read (label, file system, sizes). On
// Windows this touches each volume: an empty card reader, a disc or a mapped
// share that is gone can make it slow. Use ListDrives and GetDriveSpace where
// only some drives matter.
std::vector<DriveInfo> GetDrives();

// A drive as the system lists it, found without touching its volume.
struct DriveEntry {
    std::string Name; // as in DriveInfo
    DriveType Type = DriveType::Unknown;
};

struct DriveSpace {
    std::uint64_t TotalSize = 0;
    std::uint64_t TotalFreeSpace = 0;     // free bytes on the drive
    std::uint64_t AvailableFreeSpace = 0; // free bytes this user may use
};

// The drives' names and types in the system's order (drive-letter order on
// Windows), without reading any volume.
std::vector<DriveEntry> ListDrives();

// The sizes of the one drive whose name equals name exactly (case included);
// no other drive is touched. nullopt when no drive has that name or the drive
// is not ready (no medium). NativeError with the system's code when its space
// cannot be read for another reason (an I/O or network error).
std::optional<DriveSpace> GetDriveSpace(std::string_view name);

// The sizes of the volume that holds path (it need not exist yet), reading no
// other volume. Windows: the drive of the letter the path names ("C:\x",
// "C:x", "\\?\C:\x"; one without a letter is on the current folder's drive), as
// GetDriveSpace reads it; a share ("\\server\share", "\\?\UNC\...") or another
// device path has none. Linux: the file system of the path's longest existing
// part as the kernel resolves it, links followed before ".." ("link/.." is the
// folder above the link's target), which is what a write below path meets once
// the folders it lacks are made; also one that the drive list leaves out (an
// overlay or FUSE mount). With the seeded drives.json: the seeded drive whose
// mount point is the longest, in whole components (a trailing "/" adds none),
// that contains that resolved path. nullopt when no drive holds it or the
// drive is not ready; NativeError when its space cannot be read.
std::optional<DriveSpace> GetVolumeSpaceOf(const std::filesystem::path& path);

} // namespace velquist::platform
