#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace velquist::logging {
class Logger;
}

namespace velquist::utils {

// The archive reader's name, as extraction failures are logged.
inline constexpr std::string_view ZipReaderName = "libzip";

class ZipExtractionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes that may still be written on the volume that holds a folder (the
// folder need not exist yet), or none when that cannot be told.
using FreeSpaceSource = std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)>;

// The free space this user may use on the volume that holds the folder
// (platform::GetVolumeSpaceOf: no other drive is read); none when no drive
// holds it or the drive is not ready. Throws NativeError when the space
// cannot be read.
std::optional<std::uint64_t> FreeSpaceOfVolume(const std::filesystem::path& folder);

// Writes every file entry of the ZIP archive, in archive order, below
// destinationDir (created with its parents when missing; a separator or "."
// at its end changes nothing) at the entry's path, replacing files already
// there and setting each file's modification time from the entry. File
// attributes are not applied; a replaced file's permissions are kept.
//
// Before anything is written the archive is refused when its file entries'
// declared sizes add up to more than `freeSpace` says the target's volume
// has free (nothing is bounded when it cannot tell; a source that throws
// fails the extraction); each entry is held to its declared size as it is
// written. Part files of an earlier extraction
// that was killed (".velquist-<number>.part", only that exact naming) are
// removed from the target's folders first.
//
// Each entry is written beside its final name and takes that name only once
// its data passed its CRC and size checks. The whole extraction fails at the
// first entry that would land outside destinationDir (an absolute path, a
// drive letter, a ".." segment in either separator, a symbolic link), whose
// name Windows cannot hold as a file (IsPlainFileName, for every part of the
// path), whose path runs through a link or another non-folder below
// destinationDir, or whose data fails its checks; the file of that entry is
// left as it was. Files written before a failure stay.
// Throws ZipExtractionError.
void ExtractZipArchive(const std::filesystem::path& archivePath, const std::filesystem::path& destinationDir,
                       const FreeSpaceSource& freeSpace = FreeSpaceOfVolume);

// ExtractZipArchive that reports instead of throwing: on failure it logs the
// error at Error level ("libzip 解压异常") with the given logger and gives false.
bool TryExtractZipArchive(const std::filesystem::path& archivePath, const std::filesystem::path& destinationDir,
                          const logging::Logger& logger) noexcept;

// Whether an entry name stays below the folder it is extracted into: relative,
// with "\" read as "/", no drive letter or other ":" and no ".." segment.
bool IsSafeZipEntryName(std::string_view name);

// For tests only: where the numbers of part-file names come from, so that a
// test knows the names; an empty function gives the random numbers back. The
// source is called once for each name tried.
void SetPartNumberSourceForTests(std::function<std::uint64_t()> source);

} // namespace velquist::utils
