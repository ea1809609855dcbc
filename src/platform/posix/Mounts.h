#pragma once
// The mount table as drives: kept apart from the reading of /proc and /sys so
// the rules can be checked on recorded text.
#include "velquist/platform/Drives.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velquist::platform::mounts {

struct MountEntry {
    std::string Source;
    std::string MountPoint;
    std::string FileSystem;
};

// Parses /proc/mounts text (octal escapes such as \040 decoded). Keeps the
// entries that stand for drives: block devices, network shares, RAM and
// optical file systems, and the root file system whatever its kind; not the
// system's folders (/proc, /sys, /dev, and RAM under /run). A mount point
// mounted over keeps only its last entry.
std::vector<MountEntry> ParseMounts(std::string_view text);

// The drive type from the file system and the device; sysClassBlock is the
// folder of block devices (/sys/class/block) where "removable" is read.
DriveType TypeOf(const MountEntry& entry, const std::filesystem::path& sysClassBlock);

} // namespace velquist::platform::mounts
