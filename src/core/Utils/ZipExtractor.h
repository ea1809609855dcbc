#pragma once
#include <filesystem>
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

// Writes every file entry of the ZIP archive, in archive order, below
// destinationDir (created with its parents when missing; a separator or "."
// at its end changes nothing) at the entry's path, replacing files already
// there and setting each file's modification time from the entry. File
// attributes are not applied; a replaced file's permissions are kept.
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
void ExtractZipArchive(const std::filesystem::path& archivePath, const std::filesystem::path& destinationDir);

// ExtractZipArchive that reports instead of throwing: on failure it logs the
// error at Error level ("libzip 解压异常") with the given logger and gives false.
bool TryExtractZipArchive(const std::filesystem::path& archivePath, const std::filesystem::path& destinationDir,
                          const logging::Logger& logger) noexcept;

// Whether an entry name stays below the folder it is extracted into: relative,
// with "\" read as "/", no drive letter or other ":" and no ".." segment.
bool IsSafeZipEntryName(std::string_view name);

} // namespace velquist::utils
