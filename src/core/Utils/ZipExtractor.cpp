#include "ZipExtractor.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <velquist/platform/Drives.h>

#include "velquist/core/Services/Logging.h"
#include "velquist/core/Utils/FileNames.h"
#include "velquist/core/Utils/NewFile.h"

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

fs::path PathFromUtf8(std::string_view text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string PathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The folder as an absolute path without "." or ".." parts and without a
// separator at its end, so that ".../DX/" and ".../DX/." are ".../DX".
fs::path FolderPath(const fs::path& folder) {
    fs::path normal = fs::absolute(folder).lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

// The parts of an entry name that name folders or the file, "\" read as "/";
// empty and "." parts name nothing.
std::vector<std::string_view> NameParts(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Refuses an entry that Windows could not write as the file the name says:
// a device name opens the device, a trailing dot or blank is dropped.
void CheckWindowsNames(std::string_view name) {
    for (const std::string_view part : NameParts(name)) {
        if (!IsPlainFileName(part)) {
            Fail("entry \"" + std::string(name) + "\" holds \"" + std::string(part) +
                 "\", which Windows cannot hold as a file or folder name");
        }
    }
}

// The entry's file below the root. Folders on the way are made as needed; a
// link below the root, or anything else that is not a folder on the way or
// not a file at the end, refuses the entry, so nothing is written through a
// link planted in the folder.
fs::path EntryTarget(const fs::path& root, std::string_view name) {
    const std::vector<std::string_view> parts = NameParts(name);
    if (parts.empty()) Fail("entry \"" + std::string(name) + "\" names no file");
    fs::path target = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        target /= PathFromUtf8(parts[i]);
        const bool isFile = i + 1 == parts.size();
        std::error_code error;
        const fs::file_status status = fs::symlink_status(target, error);
        if (status.type() == fs::file_type::not_found) {
            if (isFile) break;
            fs::create_directory(target, error);
            if (error) Fail("cannot create " + PathText(target) + ": " + error.message());
            continue;
        }
        if (error) Fail("cannot read " + PathText(target) + ": " + error.message());
        if (fs::is_symlink(status)) {
            Fail("entry \"" + std::string(name) + "\" would be written through the link " + PathText(target));
        }
        if (isFile ? !fs::is_regular_file(status) : !fs::is_directory(status)) {
            Fail("entry \"" + std::string(name) + "\" is blocked by " + PathText(target) +
                 (isFile ? ", which is not a file" : ", which is not a folder"));
        }
    }
    // Belt and braces: the name checks already keep every entry below the root.
    const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (rootEnd != root.end() || targetAt == target.end())
        Fail("entry \"" + std::string(name) + "\" leaves the folder");
    return target;
}

// Part files are named ".velquist-<number>.part", the number in decimal
// without leading zeros.
constexpr std::string_view PartPrefix = ".velquist-";
constexpr std::string_view PartSuffix = ".part";

std::string PartFileName(std::uint64_t number) {
    return std::string(PartPrefix) + std::to_string(number) + std::string(PartSuffix);
}

// Whether PartFileName gives this name for some number.
bool IsPartFileName(std::string_view name) {
    if (name.size() <= PartPrefix.size() + PartSuffix.size()) return false;
    if (!name.starts_with(PartPrefix) || !name.ends_with(PartSuffix)) return false;
    const std::string_view digits = name.substr(PartPrefix.size(), name.size() - PartPrefix.size() - PartSuffix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    if (digits.size() > 1 && digits.front() == '0') return false;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc() && end == digits.data() + digits.size();
}

std::mutex PartNumberMutex;
std::function<std::uint64_t()> PartNumberSource;

std::uint64_t NextPartNumber() {
    {
        std::lock_guard lock(PartNumberMutex);
        if (PartNumberSource) return PartNumberSource();
    }
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return random();
}

// The names of the part files this process is writing, so that removing the
// leftovers of a killed extraction never takes one of another extraction
// running meanwhile. The random numbers keep the names apart across folders.
class LiveParts {
public:
    static LiveParts& Instance() {
        static LiveParts parts;
        return parts;
    }

    void Add(const std::string& name) {
        std::lock_guard lock(_mutex);
        _names.insert(name);
    }
    void Drop(const std::string& name) {
        std::lock_guard lock(_mutex);
        _names.erase(name);
    }
    // Removes the file unless its name is live; a failure leaves it.
    void RemoveLeftover(const fs::path& file) {
        std::lock_guard lock(_mutex);
        if (_names.count(PathText(file.filename())) != 0) return;
        std::error_code ignored;
        fs::remove(file, ignored);
    }

private:
    std::mutex _mutex;
    std::set<std::string> _names;
};

// A killed extraction leaves its part file behind. Removes the regular files
// of exactly that naming anywhere below the root; links are not followed and
// nothing else is touched. A failure leaves what it could not remove.
void RemoveLeftoverParts(const fs::path& root) {
    std::error_code error;
    if (!fs::is_directory(fs::status(root, error))) return;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        if (!IsPartFileName(PathText(it->path().filename()))) continue;
        std::error_code typeError;
        if (!it->is_symlink(typeError) && it->is_regular_file(typeError))
            LiveParts::Instance().RemoveLeftover(it->path());
    }
}

// The sizes the archive's file entries declare, added up (at most the
// largest 64-bit number).
std::uint64_t DeclaredSize(zip_t* archive) {
    std::uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
            Fail("cannot read entry " + std::to_string(i) + ": " + ArchiveErrorText(archive));
        }
        if (IsDirectoryName(stat.name)) continue;
        if ((stat.valid & ZIP_STAT_SIZE) == 0) Fail("entry \"" + std::string(stat.name) + "\" declares no size");
        total = stat.size > std::numeric_limits<std::uint64_t>::max() - total
                    ? std::numeric_limits<std::uint64_t>::max()
                    : total + stat.size;
    }
    return total;
}

// Refuses an archive whose files would not fit on the root's volume.
void CheckFreeSpace(const fs::path& root, std::uint64_t needed, const FreeSpaceSource& freeSpace) {
    if (!freeSpace || needed == 0) return;
    std::optional<std::uint64_t> available;
    try {
        available = freeSpace(root);
    } catch (const std::exception& e) {
        Fail("cannot read the free space of the volume that holds " + PathText(root) + ": " + e.what());
    }
    if (available && needed > *available) {
        Fail("the archive's files need " + std::to_string(needed) + " bytes, but the volume that holds " +
             PathText(root) + " has only " + std::to_string(*available) + " bytes free");
    }
}

// The mode and the time are set on the open file: by its name they would
// reach whatever took that name since the file was made, a link included.
#ifdef _WIN32
std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

// Sets the open file's attributes and times; times left at zero stay.
std::error_code SetBasicInfo(std::FILE* file, FILE_BASIC_INFO info) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    if (!::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info)) return LastError();
    return {};
}
#endif

std::error_code SetOpenFileMode(std::FILE* file, fs::perms mode) {
#ifdef _WIN32
    // Windows keeps only the read-only attribute, set when no one may write,
    // as std::filesystem::permissions does there.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    FILE_BASIC_INFO current{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &current, sizeof current)) return LastError();
    const bool readOnly =
        (mode & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) == fs::perms::none;
    FILE_BASIC_INFO info{};
    info.FileAttributes = readOnly ? current.FileAttributes | FILE_ATTRIBUTE_READONLY
                                   : current.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL; // zero would change nothing
    return SetBasicInfo(file, info);
#else
    if (::fchmod(::fileno(file), static_cast<mode_t>(mode & fs::perms::mask)) != 0)
        return {errno, std::generic_category()};
    return {};
#endif
}

std::error_code SetOpenFileTime(std::FILE* file, std::time_t time) {
#ifdef _WIN32
    // 100 ns intervals since 1601-01-01 (UTC); the Unix epoch lies 11644473600 s later.
    constexpr LONGLONG UnixEpochTicks = 116444736000000000LL;
    FILE_BASIC_INFO info{};
    info.LastWriteTime.QuadPart = UnixEpochTicks + static_cast<LONGLONG>(time) * 10000000;
    return SetBasicInfo(file, info);
#else
    const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, {.tv_sec = time, .tv_nsec = 0}};
    if (::futimens(::fileno(file), times) != 0) return {errno, std::generic_category()};
    return {};
#endif
}

// A new file beside the entry's target that takes the target's name only once
// the entry's data has passed its checks; dropped otherwise, so a damaged
// entry leaves an earlier file of that name as it was.
class PartFile {
public:
    explicit PartFile(const fs::path& target) : _target(target) {
        // Created exclusively: a name that is taken, even by a link that
        // appeared a moment ago, is passed over, never written through.
        constexpr int Tries = 16;
        for (int i = 0; i < Tries && _out == nullptr; ++i) {
            const std::string name = PartFileName(NextPartNumber());
            const fs::path candidate = target.parent_path() / name;
            // Registered first: the file is live from the moment it exists.
            LiveParts::Instance().Add(name);
            errno = 0;
            _out = OpenNewFile(candidate);
            if (_out != nullptr) {
                _path = candidate;
                _name = name;
                break;
            }
            LiveParts::Instance().Drop(name);
            if (errno != EEXIST) Fail("cannot write beside " + PathText(target));
        }
        if (_out == nullptr) Fail("cannot find a free name beside " + PathText(target));
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile() {
        if (_out != nullptr) std::fclose(_out);
        if (!_path.empty()) {
            std::error_code ignored;
            fs::remove(_path, ignored);
        }
        if (!_name.empty()) LiveParts::Instance().Drop(_name);
    }

    void Write(const char* data, std::size_t size) {
        if (std::fwrite(data, 1, size, _out) != size) Fail("cannot write " + PathText(_target));
    }

    // Gives the file the target's name, with the permissions of the file it
    // replaces (an executable stays executable) and the given time. Both are
    // set once the last bytes are flushed (writing them would stamp the file
    // anew) and before the file is closed.
    void Commit(std::optional<std::time_t> time) {
        if (std::fflush(_out) != 0 || std::ferror(_out)) Fail("cannot write " + PathText(_target));
        std::error_code error;
        const fs::file_status replaced = fs::status(_target, error);
        if (!error && fs::is_regular_file(replaced)) {
            error = SetOpenFileMode(_out, replaced.permissions());
            if (error) Fail("cannot set the permissions of " + PathText(_target) + ": " + error.message());
        }
        if (time) {
            error = SetOpenFileTime(_out, *time);
            if (error) Fail("cannot set the time of " + PathText(_path) + ": " + error.message());
        }
        const bool closed = std::fclose(_out) == 0;
        _out = nullptr;
        if (!closed) Fail("cannot write " + PathText(_target));
        fs::rename(_path, _target, error);
        if (error) Fail("cannot replace " + PathText(_target) + ": " + error.message());
        _path.clear();
    }

private:
    fs::path _target;
    fs::path _path;
    std::string _name; // of _path, registered as live until the end
    std::FILE* _out = nullptr;
};

void WriteEntry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const fs::path& target,
                std::vector<char>& buffer) {
    EntryPtr entry(zip_fopen_index(archive, index, 0));
    if (!entry) Fail("cannot read entry \"" + std::string(stat.name) + "\": " + ArchiveErrorText(archive));

    PartFile out(target);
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
        out.Write(buffer.data(), static_cast<std::size_t>(read));
    }
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && total != stat.size) {
        Fail("entry \"" + std::string(stat.name) + "\" holds less data than its size");
    }
    out.Commit((stat.valid & ZIP_STAT_MTIME) != 0 ? std::optional<std::time_t>(stat.mtime) : std::nullopt);
}

} // namespace

void SetPartNumberSourceForTests(std::function<std::uint64_t()> source) {
    std::lock_guard lock(PartNumberMutex);
    PartNumberSource = std::move(source);
}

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

std::optional<std::uint64_t> FreeSpaceOfVolume(const fs::path& folder) {
    const auto space = platform::GetVolumeSpaceOf(folder);
    if (!space) return std::nullopt;
    return space->AvailableFreeSpace;
}

void ExtractZipArchive(const fs::path& archivePath, const fs::path& destinationDir, const FreeSpaceSource& freeSpace) {
    ArchivePtr archive = OpenArchive(archivePath);

    const fs::path root = FolderPath(destinationDir);
    // Leftovers first: they hold space the archive may need.
    RemoveLeftoverParts(root);
    // Nothing bounds what an archive declares (its entries may even share
    // their data), so it must fit before the first byte is written.
    CheckFreeSpace(root, DeclaredSize(archive.get()), freeSpace);

    std::error_code error;
    fs::create_directories(root, error);
    if (error) Fail("cannot create " + PathText(root) + ": " + error.message());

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
        CheckWindowsNames(name);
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
