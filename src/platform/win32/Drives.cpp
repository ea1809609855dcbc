#include "velquist/platform/Drives.h"

#include "DriveLetter.h"
#include "WinText.h"

namespace fs = std::filesystem;

namespace velquist::platform {

namespace {

DriveType TypeOf(UINT type) {
    switch (type) {
    case DRIVE_NO_ROOT_DIR:
        return DriveType::NoRootDirectory;
    case DRIVE_REMOVABLE:
        return DriveType::Removable;
    case DRIVE_FIXED:
        return DriveType::Fixed;
    case DRIVE_REMOTE:
        return DriveType::Network;
    case DRIVE_CDROM:
        return DriveType::CDRom;
    case DRIVE_RAMDISK:
        return DriveType::Ram;
    default:
        return DriveType::Unknown;
    }
}

// Keeps the system from asking the user to insert a disk while a drive
// without its medium is read.
class QuietCriticalErrors {
public:
    QuietCriticalErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS, &_oldMode); }
    ~QuietCriticalErrors() { SetThreadErrorMode(_oldMode, nullptr); }
    QuietCriticalErrors(const QuietCriticalErrors&) = delete;
    QuietCriticalErrors& operator=(const QuietCriticalErrors&) = delete;

private:
    DWORD _oldMode = 0;
};

// The drives' root names ("A:\", "C:\", ...) in the system's order.
std::vector<std::wstring> DriveRoots() {
    std::wstring buffer(4 * 26 + 1, L'\0');
    for (;;) {
        // The size passed leaves out the final terminating null.
        const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size() - 1), buffer.data());
        if (length == 0) win32::ThrowWin32("Cannot list the drives", GetLastError());
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.assign(length + 1, L'\0'); // more drives than expected: the length that is needed
    }
    std::vector<std::wstring> roots;
    for (std::size_t start = 0; start < buffer.size();) {
        const std::size_t end = buffer.find(L'\0', start);
        const std::size_t stop = end == std::wstring::npos ? buffer.size() : end;
        if (stop > start) roots.emplace_back(buffer, start, stop - start);
        start = stop + 1;
    }
    return roots;
}

DriveInfo Describe(const std::wstring& root) {
    DriveInfo info;
    info.Name = win32::ToUtf8(root);
    info.Type = TypeOf(GetDriveTypeW(root.c_str()));
    QuietCriticalErrors quiet;
    wchar_t label[MAX_PATH + 1] = {};
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, fileSystem, MAX_PATH + 1)) {
        info.IsReady = true;
        info.VolumeLabel = win32::ToUtf8(std::wstring_view(label));
        info.FileSystem = win32::ToUtf8(std::wstring_view(fileSystem));
        ULARGE_INTEGER available{}, total{}, totalFree{};
        if (GetDiskFreeSpaceExW(root.c_str(), &available, &total, &totalFree)) {
            info.TotalSize = total.QuadPart;
            info.TotalFreeSpace = totalFree.QuadPart; // the drive's free bytes, not this user's quota
            info.AvailableFreeSpace = available.QuadPart;
        }
    }
    return info;
}

} // namespace

std::vector<DriveInfo> GetDrives() {
    std::vector<DriveInfo> drives;
    for (const auto& root : DriveRoots()) drives.push_back(Describe(root));
    return drives;
}

std::vector<DriveEntry> ListDrives() {
    std::vector<DriveEntry> drives;
    // GetDriveTypeW answers from the system's own tables: no medium is read and
    // a mapped share is not contacted.
    for (const auto& root : DriveRoots()) drives.push_back({win32::ToUtf8(root), TypeOf(GetDriveTypeW(root.c_str()))});
    return drives;
}

std::optional<DriveSpace> GetDriveSpace(std::string_view name) {
    for (const auto& root : DriveRoots()) {
        if (win32::ToUtf8(root) != name) continue;
        ULARGE_INTEGER available{}, total{}, totalFree{};
        DWORD error = ERROR_SUCCESS;
        {
            QuietCriticalErrors quiet;
            if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, &totalFree)) error = GetLastError();
        }
        switch (error) {
        case ERROR_SUCCESS:
            // TotalFreeSpace is the drive's free bytes, not this user's quota.
            return DriveSpace{total.QuadPart, totalFree.QuadPart, available.QuadPart};
        case ERROR_NOT_READY:           // no medium
        case ERROR_UNRECOGNIZED_VOLUME: // a medium without a file system
        case ERROR_INVALID_DRIVE:       // removed since it was listed
        case ERROR_PATH_NOT_FOUND:
            return std::nullopt;
        default:
            win32::ThrowWin32("Cannot read the free space of drive '" + std::string(name) + "'", error);
        }
    }
    return std::nullopt;
}

std::optional<DriveSpace> GetVolumeSpaceOf(const fs::path& path) {
    const auto letter = win32::DriveLetterOf(path.native(), fs::current_path().native());
    if (!letter) return std::nullopt;
    return GetDriveSpace(win32::ToUtf8(std::wstring{*letter, L':', L'\\'}));
}

namespace win32 {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The letter of a leading "X:", in upper case.
std::optional<wchar_t> LeadingLetter(std::wstring_view text) {
    if (text.size() < 2 || text[1] != L':') return std::nullopt;
    const wchar_t c = text[0];
    if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - L'a' + L'A');
    if (c >= L'A' && c <= L'Z') return c;
    return std::nullopt;
}

} // namespace

std::optional<wchar_t> DriveLetterOf(std::wstring_view path, std::wstring_view currentFolder) {
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // A device path (\\?\ or \\.\) names a drive as "X:" alone or
        // followed by a separator; anything else after two separators is a share
        // or another device.
        if (path.size() >= 4 && (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3])) {
            const std::wstring_view device = path.substr(4);
            if (device.size() == 2 || (device.size() > 2 && IsSeparator(device[2]))) return LeadingLetter(device);
        }
        return std::nullopt;
    }
    // "X:" names its drive; a drive spec that is no letter ("1:") names none.
    if (path.size() >= 2 && path[1] == L':') return LeadingLetter(path);
    // Relative ("x") or rooted ("\x"): the current folder's drive.
    if (currentFolder.empty()) return std::nullopt;
    return DriveLetterOf(currentFolder, {});
}

} // namespace win32

} // namespace velquist::platform
