#pragma once
// Where the scanner software is installed and where it keeps its data, read
// from its uninstall entry and checked against the free space of the drives.
#include <cstdint>
#include <string>
#include <string_view>

namespace velquist::utils {

class Production {
public:
    Production() = delete;

    // The scanner installer's product code as stored (its last group has 11
    // characters, not 12).
    static constexpr std::string_view ProductionCode = "7C3E91D5-2B48-4F0A-96E3-5A1D8B2C07F";
    static constexpr std::string_view InstallFolderName = "VIvivozud";
    static constexpr std::string_view TervanDataName = "JXData";

    // Fills InstallPath and DataPath from the uninstall entry. Does nothing when
    // the entry is missing; a failure inside ends it quietly. Safe to run on
    // several threads at once: each run publishes whole texts.
    static void Init();

    // Empty until Init has found the uninstall entry.
    static std::string InstallPath();
    static std::string DataPath();
    static void SetInstallPath(std::string value);
    static void SetDataPath(std::string value);

    // Free space in whole MB (1048576 bytes) of the drive whose root name is
    // exactly hardDiskName; 0 when no drive carries it or it is not ready.
    // Reads that drive only. NativeError when its space cannot be read.
    static std::int64_t GetHardDiskSpace(std::string_view hardDiskName);

    // The root of the fixed drive (not the system drive) with the most free
    // space; the system drive's root when there is none. The type is checked
    // first: the space of optical, removable and network drives and of the
    // system drive is never read. NativeError when a candidate's space cannot
    // be read.
    static std::string GetDataPath();

    // The system drive's root, e.g. "C:\".
    static std::string GetSystemPath();

    // The root of a path as the system writes it: "C:\" for "C:\x\y", "C:" for
    // "C:x", "\\server\share" for a share, "/" or "\" for a rooted path, ""
    // for a relative one.
    static std::string PathRoot(std::string_view path);
};

} // namespace velquist::utils
