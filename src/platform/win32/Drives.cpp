#include "velquist/platform/Drives.h"

#include "WinText.h"

#include <cwctype>

namespace fs = std::filesystem;

namespace velquist::platform {

namespace {

DriveType TypeOf(UINT type) {
    switch (type) {
    case DRIVE_NO_ROOT_DIR: return DriveType::NoRootDirectory;
    case DRIVE_REMOVABLE: return DriveType::Removable;
    case DRIVE_FIXED: return DriveType::Fixed;
    case DRIVE_REMOTE: return DriveType::Network;
    case DRIVE_CDROM: return DriveType::CDRom;
    case DRIVE_RAMDISK: return DriveType::Ram;
    default: return DriveType::Unknown;
    }
}

DriveInfo Describe(wchar_t letter) {
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    DriveInfo info;
    info.Name = win32::ToUtf8(std::wstring_view(root, 3));
    info.Type = TypeOf(GetDriveTypeW(root));
    // An empty card reader or optical drive must not bring up a system dialog.
    DWORD oldMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &oldMode);
    wchar_t label[MAX_PATH + 1] = {};
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, fileSystem, MAX_PATH + 1)) {
        info.IsReady = true;
        info.VolumeLabel = win32::ToUtf8(std::wstring_view(label));
        info.FileSystem = win32::ToUtf8(std::wstring_view(fileSystem));
        ULARGE_INTEGER available{}, total{}, totalFree{};
        if (GetDiskFreeSpaceExW(root, &available, &total, &totalFree)) {
            info.TotalSize = total.QuadPart;
            info.TotalFreeSpace = totalFree.QuadPart;  // the drive's free bytes, not this user's quota
            info.AvailableFreeSpace = available.QuadPart;
        }
    }
    SetThreadErrorMode(oldMode, nullptr);
    return info;
}

} // namespace

std::vector<DriveInfo> GetDrives() {
    std::vector<DriveInfo> drives;
    const DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i)
        if (mask & (1u << i)) drives.push_back(Describe(static_cast<wchar_t>(L'A' + i)));
    return drives;
}

std::optional<DriveInfo> GetDriveOf(const fs::path& path) {
    const std::wstring root = fs::absolute(path).root_name().wstring();
    if (root.size() != 2 || root[1] != L':' || !std::iswalpha(root[0])) return std::nullopt;
    const wchar_t letter = static_cast<wchar_t>(std::towupper(root[0]));
    if (letter < L'A' || letter > L'Z' || !(GetLogicalDrives() & (1u << (letter - L'A')))) return std::nullopt;
    return Describe(letter);
}

} // namespace velquist::platform
