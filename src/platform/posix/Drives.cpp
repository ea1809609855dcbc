// Drives on Linux: the mounted file systems, or drives.json in the stand-in
// folder when it exists (a JSON array of objects with the DriveInfo member
// names; "Type" is one of the DriveType names; "FreeSpaceReadable": false
// makes every read of that drive's space fail with EIO: GetDriveSpace and
// GetVolumeSpaceOf of it, and GetDrives, which reads every drive).
#include "velquist/platform/Drives.h"

#include "Mounts.h"
#include "StandIn.h"
#include "velquist/platform/Errors.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace velquist::platform {

namespace mounts {

namespace {

std::string Unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            field.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> list) {
    for (auto item : list)
        if (value == item) return true;
    return false;
}

bool IsNetworkFs(std::string_view fs) {
    return IsOneOf(fs, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "sshfs", "fuse.sshfs"});
}

bool Under(std::string_view mountPoint, std::string_view folder) {
    return mountPoint.substr(0, folder.size()) == folder &&
           (mountPoint.size() == folder.size() || mountPoint[folder.size()] == '/');
}

} // namespace

std::vector<MountEntry> ParseMounts(std::string_view text) {
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        std::vector<std::string_view> fields;
        std::size_t pos = 0;
        while (pos < line.size() && fields.size() < 3) {
            const auto start = line.find_first_not_of(" \t", pos);
            if (start == std::string_view::npos) break;
            const auto end = line.find_first_of(" \t", start);
            fields.push_back(line.substr(start, end - start));
            pos = end == std::string_view::npos ? line.size() : end;
        }
        if (fields.size() < 3) continue;
        MountEntry entry{Unescape(fields[0]), Unescape(fields[1]), std::string(fields[2])};
        const bool ram = IsOneOf(entry.FileSystem, {"tmpfs", "ramfs"});
        const bool keep = entry.Source.rfind("/dev/", 0) == 0 || IsNetworkFs(entry.FileSystem) || ram ||
                          IsOneOf(entry.FileSystem, {"iso9660", "udf"}) || entry.MountPoint == "/";
        // The system's own folders are no storage; neither is its RAM under /run
        // (a stick mounted under /run/media is).
        const bool system = Under(entry.MountPoint, "/proc") || Under(entry.MountPoint, "/sys") ||
                            Under(entry.MountPoint, "/dev") || (ram && Under(entry.MountPoint, "/run"));
        if (!keep || system) continue;
        std::erase_if(entries, [&](const MountEntry& e) { return e.MountPoint == entry.MountPoint; });
        entries.push_back(std::move(entry));
    }
    return entries;
}

DriveType TypeOf(const MountEntry& entry, const fs::path& sysClassBlock) {
    if (IsNetworkFs(entry.FileSystem)) return DriveType::Network;
    if (IsOneOf(entry.FileSystem, {"iso9660", "udf"})) return DriveType::CDRom;
    if (IsOneOf(entry.FileSystem, {"tmpfs", "ramfs"})) return DriveType::Ram;
    if (entry.Source.rfind("/dev/", 0) != 0) return DriveType::Fixed;
    std::error_code ec;
    fs::path device = fs::canonical(entry.Source, ec); // /dev/mapper/x -> /dev/dm-0
    if (ec) device = entry.Source;
    const std::string name = device.filename().string();
    if (name.rfind("sr", 0) == 0) return DriveType::CDRom;
    // A partition's "removable" flag sits on its disk, the folder above it.
    fs::path node = fs::canonical(sysClassBlock / name, ec);
    if (!ec) {
        for (const fs::path& folder : {node, node.parent_path()}) {
            std::string flag;
            try {
                if (standin::ReadFileIfExists(folder / "removable", flag, standin::kSysfsAttributeSizeLimit))
                    return flag.rfind('1', 0) == 0 ? DriveType::Removable : DriveType::Fixed;
            } catch (const NativeError&) {}
        }
    }
    return DriveType::Fixed;
}

} // namespace mounts

namespace {

const std::pair<DriveType, const char*> kTypeNames[] = {
    {DriveType::Unknown, "Unknown"},
    {DriveType::NoRootDirectory, "NoRootDirectory"},
    {DriveType::Removable, "Removable"},
    {DriveType::Fixed, "Fixed"},
    {DriveType::Network, "Network"},
    {DriveType::CDRom, "CDRom"},
    {DriveType::Ram, "Ram"},
};

[[noreturn]] void ThrowBadList(const fs::path& file, const std::string& detail) {
    throw NativeError("Malformed drive list '" + file.string() + "': " + detail, EBADMSG);
}

struct SeededDrive {
    DriveInfo Info;
    bool SpaceReadable = true;
};

std::vector<SeededDrive> ParseDriveList(const std::string& content, const fs::path& file) {
    Json list;
    try {
        list = Json::parse(content);
    } catch (const Json::parse_error& e) {
        ThrowBadList(file, e.what());
    }
    if (!list.is_array()) ThrowBadList(file, "not a JSON array");
    std::vector<SeededDrive> drives;
    for (const auto& item : list) {
        if (!item.is_object()) ThrowBadList(file, "an entry is not an object");
        try {
            SeededDrive seeded;
            DriveInfo& d = seeded.Info;
            d.Name = item.at("Name").get<std::string>();
            // An empty mount point would hold every path.
            if (d.Name.empty()) ThrowBadList(file, "a drive has an empty name");
            const std::string type = item.value("Type", std::string("Fixed"));
            bool known = false;
            for (const auto& [t, n] : kTypeNames)
                if (type == n) {
                    d.Type = t;
                    known = true;
                }
            if (!known) ThrowBadList(file, "unknown drive type \"" + type + "\"");
            d.IsReady = item.value("IsReady", true);
            auto bytes = [&](const char* member, std::uint64_t fallback) {
                const auto it = item.find(member);
                if (it == item.end()) return fallback;
                if (!it->is_number_unsigned()) ThrowBadList(file, std::string(member) + " is not a byte count");
                return it->get<std::uint64_t>();
            };
            d.TotalSize = bytes("TotalSize", 0);
            d.TotalFreeSpace = bytes("TotalFreeSpace", 0);
            d.AvailableFreeSpace = bytes("AvailableFreeSpace", d.TotalFreeSpace);
            d.VolumeLabel = item.value("VolumeLabel", std::string());
            d.FileSystem = item.value("FileSystem", std::string());
            seeded.SpaceReadable = item.value("FreeSpaceReadable", true);
            drives.push_back(std::move(seeded));
        } catch (const Json::exception& e) {
            ThrowBadList(file, e.what());
        }
    }
    return drives;
}

std::map<std::string, std::string> LabelsByDevice() {
    std::map<std::string, std::string> labels;
    std::error_code ec;
    for (fs::directory_iterator it("/dev/disk/by-label", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code inner;
        const fs::path device = fs::canonical(it->path(), inner);
        if (inner) continue;
        // udev writes unsafe characters as \xNN.
        const std::string raw = it->path().filename().string();
        std::string label;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw.compare(i, 2, "\\x") == 0 && i + 3 < raw.size()) {
                label += static_cast<char>(std::stoi(raw.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                label += raw[i];
            }
        }
        labels[device.string()] = label;
    }
    return labels;
}

// The seeded list, or nullopt when there is no drives.json.
std::optional<std::vector<SeededDrive>> SeededDrives() {
    const fs::path list = standin::StateFolder() / "drives.json";
    std::string content;
    if (!standin::ReadFileIfExists(list, content, standin::kDriveListSizeLimit)) return std::nullopt;
    return ParseDriveList(content, list);
}

std::vector<mounts::MountEntry> MountEntries() {
    std::string text;
    if (!standin::ReadFileIfExists("/proc/mounts", text, standin::kMountTableSizeLimit)) return {};
    return mounts::ParseMounts(text);
}

std::vector<DriveInfo> MountedDrives() {
    const auto labels = LabelsByDevice();
    std::vector<DriveInfo> drives;
    for (const auto& entry : MountEntries()) {
        DriveInfo d;
        d.Name = entry.MountPoint;
        d.Type = mounts::TypeOf(entry, "/sys/class/block");
        d.FileSystem = entry.FileSystem;
        struct statvfs st {};
        if (::statvfs(entry.MountPoint.c_str(), &st) == 0) {
            d.IsReady = true;
            d.TotalSize = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
            d.TotalFreeSpace = static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
            d.AvailableFreeSpace = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
        }
        std::error_code ec;
        const fs::path device = fs::canonical(entry.Source, ec);
        if (!ec) {
            if (auto it = labels.find(device.string()); it != labels.end()) d.VolumeLabel = it->second;
        }
        drives.push_back(std::move(d));
    }
    return drives;
}

DriveSpace SpaceOf(const struct statvfs& st) {
    return DriveSpace{static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize,
                      static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize,
                      static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize};
}

std::optional<DriveSpace> SeededSpace(const SeededDrive& drive) {
    if (!drive.Info.IsReady) return std::nullopt;
    if (!drive.SpaceReadable) throw NativeError("Cannot read the free space of drive '" + drive.Info.Name + "'", EIO);
    return DriveSpace{drive.Info.TotalSize, drive.Info.TotalFreeSpace, drive.Info.AvailableFreeSpace};
}

// A path's elements with the empty one of a trailing separator left out, so
// "/mnt/" and "/mnt" are the same mount point.
std::vector<fs::path> Components(const fs::path& path) {
    std::vector<fs::path> components;
    for (const auto& element : path)
        if (!element.empty()) components.push_back(element);
    return components;
}

// true when mountPoint is path or one of its folders, whole component by component.
bool Contains(const std::vector<fs::path>& mountPoint, const std::vector<fs::path>& path) {
    return mountPoint.size() <= path.size() && std::equal(mountPoint.begin(), mountPoint.end(), path.begin());
}

// Where a write below an absolute path lands once the folders it lacks are
// made: Existing, the longest part of the path that exists, left for the
// kernel to resolve (links followed before "..", so "link/.." is the folder
// above the link's target, not the one that holds the link), and the folders
// below it that do not exist yet, which hold no link, so ".." among them folds.
// Error is the errno that stopped the walk other than a missing folder (or a
// file on the way), 0 if none.
struct WritePlace {
    fs::path Existing;
    std::vector<fs::path> Missing;
    int Error = 0;
};

WritePlace PlaceOf(const fs::path& absolute) {
    WritePlace place{absolute.root_path(), {}, 0};
    for (const auto& element : absolute.relative_path()) {
        if (element.empty() || element == ".") continue;
        if (place.Missing.empty() && place.Error == 0) {
            const fs::path next = place.Existing / element;
            struct stat st {};
            if (::stat(next.c_str(), &st) == 0) {
                place.Existing = next;
                continue;
            }
            if (errno != ENOENT && errno != ENOTDIR) place.Error = errno;
        }
        if (element == ".." && !place.Missing.empty())
            place.Missing.pop_back();
        else
            place.Missing.push_back(element);
    }
    return place;
}

} // namespace

std::vector<DriveInfo> GetDrives() {
    const auto seeded = SeededDrives();
    if (!seeded) return MountedDrives();
    std::vector<DriveInfo> drives;
    for (const auto& drive : *seeded) {
        // Every drive's space is read here, so one that cannot be read fails
        // the whole list: the seeded stand-in for a volume that must not be
        // touched (on Windows such a read stalls or fails).
        if (!drive.SpaceReadable && drive.Info.IsReady)
            throw NativeError("Cannot read the free space of drive '" + drive.Info.Name + "'", EIO);
        drives.push_back(drive.Info);
    }
    return drives;
}

std::vector<DriveEntry> ListDrives() {
    std::vector<DriveEntry> entries;
    if (const auto seeded = SeededDrives()) {
        for (const auto& drive : *seeded) entries.push_back({drive.Info.Name, drive.Info.Type});
        return entries;
    }
    for (const auto& mount : MountEntries())
        entries.push_back({mount.MountPoint, mounts::TypeOf(mount, "/sys/class/block")});
    return entries;
}

std::optional<DriveSpace> GetDriveSpace(std::string_view name) {
    if (const auto seeded = SeededDrives()) {
        for (const auto& drive : *seeded) {
            if (drive.Info.Name == name) return SeededSpace(drive);
        }
        return std::nullopt;
    }
    for (const auto& mount : MountEntries()) {
        if (mount.MountPoint != name) continue;
        struct statvfs st {};
        if (::statvfs(mount.MountPoint.c_str(), &st) != 0) {
            const int error = errno;
            // Unmounted since the table was read, or a drive without its medium.
            if (error == ENOENT || error == ENOTDIR || error == ENOMEDIUM) return std::nullopt;
            throw NativeError("Cannot read the free space of drive '" + mount.MountPoint + "'", error);
        }
        return SpaceOf(st);
    }
    return std::nullopt;
}

std::optional<DriveSpace> GetVolumeSpaceOf(const fs::path& path) {
    // Not folded lexically first: the kernel's "link/.." need not be the
    // folder that holds the link.
    const WritePlace place = PlaceOf(fs::absolute(path));
    if (const auto seeded = SeededDrives()) {
        std::error_code ec;
        fs::path full = fs::canonical(place.Existing, ec);
        if (ec) full = place.Existing;
        for (const auto& element : place.Missing) full /= element;
        const auto components = Components(full.lexically_normal());
        const SeededDrive* best = nullptr;
        std::size_t bestLength = 0;
        for (const auto& drive : *seeded) {
            const auto mountPoint = Components(fs::path(drive.Info.Name).lexically_normal());
            if (Contains(mountPoint, components) && (!best || mountPoint.size() > bestLength)) {
                bestLength = mountPoint.size();
                best = &drive;
            }
        }
        return best ? SeededSpace(*best) : std::nullopt;
    }
    // Not the drive list's longest mount point: overlay and FUSE mounts are no
    // drives there, yet they are what a write below path fills.
    int error = place.Error;
    if (error == 0) {
        struct statvfs st {};
        if (::statvfs(place.Existing.c_str(), &st) == 0) return SpaceOf(st);
        error = errno;
    }
    if (error == ENOMEDIUM) return std::nullopt;
    throw NativeError("Cannot read the free space of the volume that holds '" + path.string() + "'", error);
}

} // namespace velquist::platform
