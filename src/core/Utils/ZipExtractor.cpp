#include "ZipExtractor.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "velquist/core/Services/Logging.h"

namespace velquist::utils {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t CopyBufferSize = 1 << 20;
constexpr std::uint32_t UnixFileTypeMask = 0170000;
constexpr std::uint32_t UnixSymbolicLink = 0120000;

struct ArchiveCloser {
    void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const noexcept { zip_fclose(entry); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

[[noreturn]] void Fail(const std::string& message) { throw ZipExtractionError(message); }

std::string ArchiveErrorText(zip_t* archive) { return zip_strerror(archive); }

ArchivePtr OpenArchive(const fs::path& archivePath) {
    std::error_code sizeError;
    const auto size = fs::file_size(archivePath, sizeError);
    if (sizeError) Fail("cannot read " + archivePath.string() + ": " + sizeError.message());
    // libzip takes an empty file for an empty archive; it is no archive at all.
    if (size == 0) Fail(archivePath.string() + " is empty, not a ZIP archive");

    int errorCode = 0;
    zip_t* archive = zip_open(archivePath.string().c_str(), ZIP_RDONLY, &errorCode);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        Fail("cannot open " + archivePath.string() + " as a ZIP archive: " + text);
    }
    return ArchivePtr(archive);
}

bool IsDirectoryName(std::string_view name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

bool IsSymbolicLink(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & UnixFileTypeMask) == UnixSymbolicLink;
}

fs::path EntryTarget(const fs::path& root, std::string_view name) {
    std::string relative(name);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::u8string utf8(relative.begin(), relative.end());
    fs::path target = (root / fs::path(utf8)).lexically_normal();
    // Belt and braces: the name check already keeps every entry below the root.
    const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (rootEnd != root.end() || targetAt == target.end())
        Fail("entry \"" + std::string(name) + "\" leaves the folder");
    return target;
}

void SetModificationTime(const fs::path& file, std::time_t time) {
    const auto systemTime = std::chrono::system_clock::from_time_t(time);
    std::error_code error;
    fs::last_write_time(file, std::chrono::file_clock::from_sys(systemTime), error);
    if (error) Fail("cannot set the time of " + file.string() + ": " + error.message());
}

void WriteEntry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const fs::path& target,
                std::vector<char>& buffer) {
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) Fail("cannot create the folder of " + target.string() + ": " + error.message());

    EntryPtr entry(zip_fopen_index(archive, index, 0));
    if (!entry) Fail("cannot read entry \"" + std::string(stat.name) + "\": " + ArchiveErrorText(archive));

    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) Fail("cannot write " + target.string());

    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (read < 0) {
            Fail("entry \"" + std::string(stat.name) + "\" is damaged: " + zip_file_strerror(entry.get()));
        }
        if (read == 0) break;
        total += static_cast<zip_uint64_t>(read);
        if ((stat.valid & ZIP_STAT_SIZE) != 0 && total > stat.size) {
            Fail("entry \"" + std::string(stat.name) + "\" holds more data than its size");
        }
        out.write(buffer.data(), static_cast<std::streamsize>(read));
        if (!out) Fail("cannot write " + target.string());
    }
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && total != stat.size) {
        Fail("entry \"" + std::string(stat.name) + "\" holds less data than its size");
    }
    out.close();
    if (!out) Fail("cannot write " + target.string());
    if ((stat.valid & ZIP_STAT_MTIME) != 0) SetModificationTime(target, stat.mtime);
}

} // namespace

bool IsSafeZipEntryName(std::string_view name) {
    if (name.empty()) return false;
    if (name.front() == '/' || name.front() == '\\') return false;
    if (name.find(':') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

void ExtractZipArchive(const fs::path& archivePath, const fs::path& destinationDir) {
    ArchivePtr archive = OpenArchive(archivePath);

    std::error_code error;
    fs::create_directories(destinationDir, error);
    if (error) Fail("cannot create " + destinationDir.string() + ": " + error.message());
    const fs::path root = fs::absolute(destinationDir).lexically_normal();

    std::vector<char> buffer(CopyBufferSize);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
            Fail("cannot read entry " + std::to_string(i) + ": " + ArchiveErrorText(archive.get()));
        }
        const std::string_view name = stat.name;
        if (!IsSafeZipEntryName(name)) Fail("entry \"" + std::string(name) + "\" would be written outside the folder");
        if (IsDirectoryName(name)) continue;
        if (IsSymbolicLink(archive.get(), index)) Fail("entry \"" + std::string(name) + "\" is a symbolic link");
        WriteEntry(archive.get(), index, stat, EntryTarget(root, name), buffer);
    }
}

bool TryExtractZipArchive(const fs::path& archivePath, const fs::path& destinationDir,
                          const logging::Logger& logger) noexcept {
    try {
        ExtractZipArchive(archivePath, destinationDir);
        return true;
    } catch (const std::exception& e) {
        logger.Error(e, std::string(ZipReaderName) + " 解压异常");
    } catch (...) {
        logger.Error(std::string(ZipReaderName) + " 解压异常");
    }
    return false;
}

} // namespace velquist::utils
