#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace velquist::platform::standin {

// The folder that holds the Linux stand-ins' state: $VELQUIST_STANDIN_DIR when
// set, else ~/.local/state/velquist-standin/. Read anew on every call so tests
// can point it at a temporary folder.
std::filesystem::path StateFolder();

// The most each kind of file read through ReadFileIfExists may hold. The
// stand-ins' files are small JSON files written by tests or by hand (a few KB);
// each bound leaves room for hundreds of times that while keeping what a stray
// file costs in memory small. A registry hive holds the most.
inline constexpr std::size_t kRegistryHiveSizeLimit = std::size_t{16} << 20;
inline constexpr std::size_t kFileVersionTableSizeLimit = std::size_t{4} << 20;
inline constexpr std::size_t kPowerFileSizeLimit = std::size_t{1} << 20;
inline constexpr std::size_t kDriveListSizeLimit = std::size_t{256} << 10;
inline constexpr std::size_t kWindowsSettingsSizeLimit = std::size_t{64} << 10;
// The kernel's own files: procfs tells their size as 0 and sysfs as a page
// whatever they hold, so only the bytes read count against these.
inline constexpr std::size_t kMountTableSizeLimit = std::size_t{16} << 20;
inline constexpr std::size_t kSysfsAttributeSizeLimit = std::size_t{64} << 10; // a page at most

// Reads a whole regular file of at most sizeLimit bytes. false when it does
// not exist; NativeError naming the file when it exists but cannot be read
// (errno: EISDIR for a folder, ENOTDIR for a path under a regular file...),
// when it is no regular file (EINVAL: a pipe, a device or a socket, refused
// without blocking and without reading a byte) or when it holds more than
// sizeLimit bytes (EFBIG: told by its size, or found by reading no more than
// one byte past the bound).
bool ReadFileIfExists(const std::filesystem::path& file, std::string& content, std::size_t sizeLimit);

// Replaces a file's content through a temporary file in the same folder and a
// rename, creating the folder when missing (when createFolder); NativeError on
// failure, in which case the old file is left as it was.
void WriteFileAtomically(const std::filesystem::path& file, const std::string& content, bool createFolder = true);

} // namespace velquist::platform::standin
