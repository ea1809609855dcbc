#pragma once
// ZIP archives built in tests (libzip).
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

namespace velquist::testsupport {

struct ZipEntry {
    std::string Name; // a name ending in "/" is a folder
    std::string Data;
    bool Symlink = false; // a Unix symbolic link to Data
    std::time_t Time = 0; // 0: the time of writing
};

struct ZipWriteOptions {
    bool Stored = false;   // no compression: the data stands in the file as it is
    bool RawNames = false; // names without the UTF-8 flag, exactly as given
};

// Writes a ZIP archive of the given entries, in that order.
inline void WriteZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries,
                     const ZipWriteOptions& options = {}) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("zip_open failed: " + std::to_string(error));
    const zip_flags_t encoding = options.RawNames ? ZIP_FL_ENC_RAW : ZIP_FL_ENC_UTF_8;
    const auto fail = [&](const std::string& what) {
        const std::string text = what + ": " + zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error(text);
    };
    for (const auto& entry : entries) {
        zip_int64_t index = 0;
        if (!entry.Name.empty() && entry.Name.back() == '/') {
            index = zip_dir_add(archive, entry.Name.c_str(), encoding);
        } else {
            zip_source_t* source = zip_source_buffer(archive, entry.Data.data(), entry.Data.size(), 0);
            if (source == nullptr) fail("zip_source_buffer failed for " + entry.Name);
            index = zip_file_add(archive, entry.Name.c_str(), source, ZIP_FL_OVERWRITE | encoding);
            if (index < 0) zip_source_free(source);
        }
        if (index < 0) fail("cannot add " + entry.Name);
        const auto at = static_cast<zip_uint64_t>(index);
        if (options.Stored && zip_set_file_compression(archive, at, ZIP_CM_STORE, 0) != 0) fail("store " + entry.Name);
        if (entry.Symlink && zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, 0120777u << 16) != 0) {
            fail("link " + entry.Name);
        }
        if (entry.Time != 0 && zip_file_set_mtime(archive, at, entry.Time, 0) != 0) fail("time " + entry.Name);
    }
    if (zip_close(archive) != 0) fail("zip_close failed");
}

// A ZIP archive of the given entries, as bytes (a name ending in "/" is a folder).
inline std::string MakeZip(const std::filesystem::path& scratch,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<ZipEntry> files;
    for (const auto& [name, content] : entries) files.push_back({name, content});
    WriteZip(scratch, files);
    std::ifstream in(scratch, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace velquist::testsupport
