// Our own reader and writer of INI files with the rules of the Windows private
// profile functions. Like them, a write changes the file in place: the same
// file (links keep seeing it), its other lines byte for byte, its encoding
// (UTF-16 LE with its byte-order mark, else the bytes as they are).
//
// A write holds an exclusive flock on the file itself for its whole
// read-modify-write and a read holds a shared one; we never replace the file,
// so the lock and the content stay on one inode. Another program may: once the
// lock is ours, the path must still name the locked file, else we open it
// again. Within the process each file has its own lock as well, so our
// threads keep apart whatever a file system makes of flock, and a call that
// waits for one file's lock holds up no call on another file.
//
// A missing file is written unnamed (or under a private name of ours) and
// gets its name only once its content stands, by a link that never replaces a
// file that appeared meanwhile (that one is then written as it is). So no one
// sees it half written, and a write that fails has named nothing: we never
// remove the path, where another program may have saved its own file by then.
#include "velquist/platform/Ini.h"

#include "../shared/IniRules.h"
#include "../shared/Text.h"
#include "velquist/platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace velquist::platform {

namespace {

using detail::NamesEqual;
using detail::TrimBlanks;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

enum class IniEncoding { Bytes, Utf16Le };

bool IsUtf16Le(std::string_view content) { return content.substr(0, kUtf16LeBom.size()) == kUtf16LeBom; }

struct IniLine {
    // The line without its ending: the file's bytes, or UTF-8 for a UTF-16 file.
    std::string Text;
    // "\r\n", "\n", or nothing for a last line without one.
    std::string Ending;
    // The line's bytes as read, ending included, while it is unchanged (UTF-16
    // files, where decoding and encoding again could alter them).
    std::optional<std::string> Original;
};

struct IniText {
    IniEncoding Encoding = IniEncoding::Bytes;
    std::string Bom;
    std::vector<IniLine> Lines;
};

std::string EncodeUtf16Le(std::string_view text) {
    std::string out;
    for (const char16_t unit : utf8::ToUtf16(text)) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

void SplitBytes(std::string_view rest, IniText& text) {
    while (!rest.empty()) {
        const auto lf = rest.find('\n');
        IniLine line;
        if (lf == std::string_view::npos) {
            line.Text = std::string(rest);
            rest = {};
        } else {
            const bool crlf = lf > 0 && rest[lf - 1] == '\r';
            line.Text = std::string(rest.substr(0, crlf ? lf - 1 : lf));
            line.Ending = crlf ? "\r\n" : "\n";
            rest.remove_prefix(lf + 1);
        }
        text.Lines.push_back(std::move(line));
    }
}

void SplitUtf16Le(std::string_view rest, IniText& text) {
    std::size_t start = 0;
    std::u16string units;
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
        const auto unit =
            static_cast<char16_t>(static_cast<unsigned char>(rest[i]) | (static_cast<unsigned char>(rest[i + 1]) << 8));
        if (unit != u'\n') {
            units += unit;
            continue;
        }
        const bool crlf = !units.empty() && units.back() == u'\r';
        if (crlf) units.pop_back();
        text.Lines.push_back(
            {utf8::FromUtf16(units), crlf ? "\r\n" : "\n", std::string(rest.substr(start, i + 2 - start))});
        units.clear();
        start = i + 2;
    }
    // The last line without an ending (and an odd last byte, kept as it was).
    if (start < rest.size()) text.Lines.push_back({utf8::FromUtf16(units), "", std::string(rest.substr(start))});
}

IniText Split(std::string_view content) {
    IniText text;
    if (IsUtf16Le(content)) {
        text.Encoding = IniEncoding::Utf16Le;
        text.Bom = kUtf16LeBom;
        SplitUtf16Le(content.substr(kUtf16LeBom.size()), text);
        return text;
    }
    if (content.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        text.Bom = kUtf8Bom;
        content.remove_prefix(kUtf8Bom.size());
    }
    SplitBytes(content, text);
    return text;
}

std::string Join(const IniText& text) {
    std::string out = text.Bom;
    for (const auto& line : text.Lines) {
        if (line.Original) {
            out += *line.Original;
        } else if (text.Encoding == IniEncoding::Utf16Le) {
            out += EncodeUtf16Le(line.Text + line.Ending);
        } else {
            out += line.Text + line.Ending;
        }
    }
    return out;
}

// The ending of the lines the write adds at index: that of the nearest line
// before it that has one, else of the first after it, else CR LF.
std::string NewLineEnding(const std::vector<IniLine>& lines, std::size_t index) {
    for (std::size_t i = std::min(index, lines.size()); i-- > 0;)
        if (!lines[i].Ending.empty()) return lines[i].Ending;
    for (std::size_t i = index; i < lines.size(); ++i)
        if (!lines[i].Ending.empty()) return lines[i].Ending;
    return "\r\n";
}

// Inserts a new line at index; a last line without an ending before it gets one.
void InsertLine(IniText& text, std::size_t index, std::string content) {
    auto& lines = text.Lines;
    const std::string ending = NewLineEnding(lines, index);
    if (index > 0 && lines[index - 1].Ending.empty()) {
        IniLine& before = lines[index - 1];
        before.Ending = ending;
        if (before.Original) *before.Original += text.Encoding == IniEncoding::Utf16Le ? EncodeUtf16Le(ending) : ending;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), IniLine{std::move(content), ending, std::nullopt});
}

void ReplaceLine(IniLine& line, std::string content) {
    line.Text = std::move(content);
    line.Original.reset();
}

// A section header's name, or nothing when the line is not a header.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    const auto close = line.find(']');
    return TrimBlanks(line.substr(0, close));
}

// A key line's name; comments (';'), blank lines and headers have none. A line
// without '=' is a key without a value.
std::optional<std::string_view> KeyName(std::string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() == ';' || line.front() == '[') return std::nullopt;
    return TrimBlanks(line.substr(0, line.find('=')));
}

std::string_view KeyValue(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    std::string_view value = TrimBlanks(line.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// Line range [begin, end) of a section's body (the lines after its header).
struct Range {
    std::size_t Header;
    std::size_t Begin;
    std::size_t End;
};

std::vector<Range> FindSections(const std::vector<IniLine>& lines, std::string_view name) {
    std::vector<Range> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto header = SectionName(lines[i].Text);
        if (!header || !NamesEqual(*header, name)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !SectionName(lines[end].Text)) ++end;
        found.push_back({i, i + 1, end});
        i = end - 1;
    }
    return found;
}

bool Fail(long* lastError, long code) {
    if (lastError) *lastError = code;
    return false;
}

// How often a call opens the file again when another program has replaced it
// while the call waited for its lock, before it gives up with EBUSY.
constexpr int kMaxOpenAttempts = 100;

// An open file descriptor, closed on every way out.
class FileHandle {
public:
    explicit FileHandle(int fd) : _fd(fd) {}
    ~FileHandle() {
        if (_fd >= 0) ::close(_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return _fd; }

private:
    int _fd;
};

// The in-process lock of one file (device and inode), shared by readers,
// exclusive for a writer. Entries live while a call uses them.
class FileLocks {
public:
    class Held {
    public:
        Held(FileLocks& owner, dev_t device, ino_t inode, bool exclusive)
            : _owner(owner), _key(device, inode), _exclusive(exclusive) {
            _owner.Acquire(_key, _exclusive);
        }
        ~Held() { _owner.Release(_key, _exclusive); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        FileLocks& _owner;
        std::pair<dev_t, ino_t> _key;
        bool _exclusive;
    };

private:
    struct Entry {
        int Readers = 0;
        bool Writer = false;
        int Users = 0;
    };

    void Acquire(const std::pair<dev_t, ino_t>& key, bool exclusive) {
        std::unique_lock lock(_mutex);
        Entry& entry = _entries[key];
        ++entry.Users;
        _released.wait(lock, [&] { return !entry.Writer && (!exclusive || entry.Readers == 0); });
        if (exclusive) {
            entry.Writer = true;
        } else {
            ++entry.Readers;
        }
    }

    void Release(const std::pair<dev_t, ino_t>& key, bool exclusive) {
        {
            const std::lock_guard lock(_mutex);
            const auto it = _entries.find(key);
            if (exclusive) {
                it->second.Writer = false;
            } else {
                --it->second.Readers;
            }
            if (--it->second.Users == 0) _entries.erase(it);
        }
        _released.notify_all();
    }

    std::mutex _mutex;
    std::condition_variable _released;
    std::map<std::pair<dev_t, ino_t>, Entry> _entries;
};

FileLocks& InProcessLocks() {
    // Never destroyed: a thread may still read a file while the process exits.
    static auto* locks = new FileLocks;
    return *locks;
}

// The whole content from the start of the file; errno on failure, EFBIG for a
// file larger than limit (read no further than that).
int ReadAll(int fd, std::string& content, std::size_t limit) {
    content.clear();
    char buffer[65536];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        if (static_cast<std::size_t>(n) > limit - content.size()) return EFBIG;
        content.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
}

// Writes content over the file from offset on; errno on failure.
int WriteAt(int fd, std::string_view content, std::size_t offset = 0) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int Truncate(int fd, std::size_t size) {
    while (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Whether the process may write a file of size bytes. Beyond its file-size
// limit a write stops part-way and the system ends the process (SIGXFSZ).
bool WithinFileSizeLimit(std::size_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    return size <= limit.rlim_cur;
}

// Reserves the disk space of a file of size bytes without changing its length:
// space allocated within the length would read as zeros until written, and
// other programs read the file without our lock. 0 when the space is there,
// and also when the file system cannot reserve space this way (EOPNOTSUPP, as
// on NFSv3, or ENOSYS): the write then goes on without the reservation, its
// own error (ENOSPC) fails it and the old bytes go back. Any other errno
// (ENOSPC, EDQUOT, ...) fails the write before a byte has changed.
int Reserve(int fd, std::size_t size) {
    while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EOPNOTSUPP || error == ENOSYS) return 0;
        // The space it did take lies beyond the end; a truncation to the
        // same length gives it back.
        struct stat st {};
        if (::fstat(fd, &st) == 0) (void)Truncate(fd, static_cast<std::size_t>(st.st_size));
        return error;
    }
    return 0;
}

// Replaces the file's content, before, with content, in place; errno on
// failure, with the file as it was. The room comes first: content beyond the
// process's file-size limit (also when the file shrinks: its old length may
// already be beyond it) fails before any byte has changed, and so does a file
// whose space cannot be reserved on a full disk. Should the write fail after
// all, the old bytes go back.
//
// Programs that read the file without our lock see, at every offset, the old
// byte or the new one, never a byte that neither holds: the length grows only
// with bytes written, the new end is written first (a failure there has
// changed no old byte), and a shrinking file is cut only once its new content
// stands. A process killed part-way leaves such a mix, which may hold lines of
// neither version (a last line twice, say). One gap no cut in place avoids:
// the system clears the rest of the cached block the cut falls in (a page or
// a larger folio of many), and a reader that took the old length a moment
// before the cut may copy those zeros, anywhere from the new end to the old.
int Replace(int fd, std::string_view before, std::string_view content) {
    if (!WithinFileSizeLimit(content.size())) return EFBIG;
    const std::size_t common = std::min(before.size(), content.size());
    if (content.size() > before.size()) {
        if (const int error = Reserve(fd, content.size()); error != 0) return error;
        if (const int error = WriteAt(fd, content.substr(common), common); error != 0) {
            (void)Truncate(fd, before.size());
            return error;
        }
    }
    int error = WriteAt(fd, content.substr(0, common));
    if (error == 0 && content.size() < before.size()) error = Truncate(fd, content.size());
    if (error != 0) {
        // Only the bytes up to the shorter length have changed (which keeps
        // this write within the file-size limit too).
        (void)WriteAt(fd, before.substr(0, common));
        (void)Truncate(fd, before.size());
    }
    return error;
}

// Waits for the lock (LOCK_SH or LOCK_EX) on the open file; errno on failure.
// Closing the descriptor lets go of it.
int Lock(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Whether the path still names the open file: an editor that writes a copy and
// renames it over the file, or removes the file, leaves us holding one that no
// path names.
bool PathNamesFile(const fs::path& file, const struct stat& opened) {
    struct stat named {};
    return ::stat(file.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Opens file (a link leads to its target) when it is a regular file: a folder,
// a pipe, a device or a socket is refused before it is opened, so nothing can
// block the open or feed a read without end. A pipe or device that takes the
// path in the meantime is opened without blocking and refused by the check of
// the descriptor. Gives the descriptor or -1 with errno set: EISDIR for a
// folder, EINVAL for anything else that is not a regular file.
int OpenRegularFile(const fs::path& file, int flags) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int fd = ::open(file.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else if (const int status = ::fcntl(fd, F_GETFL); status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A file whose write permission is off for everyone counts as carrying the
// read-only attribute (the mapping Wine uses too). We refuse it ourselves, as
// Windows does, since the system lets the superuser write it anyway.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// The file's content, read under a shared lock; errno on failure (ENOENT when
// it is not there).
int ReadProfileFile(const fs::path& file, std::string& content) {
    for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
        const FileHandle fd(OpenRegularFile(file, O_RDONLY));
        if (fd.Get() < 0) return errno;
        struct stat st {};
        if (::fstat(fd.Get(), &st) != 0) return errno;
        const FileLocks::Held inProcess(InProcessLocks(), st.st_dev, st.st_ino, false);
        if (const int error = Lock(fd.Get(), LOCK_SH); error != 0) return error;
        if (!PathNamesFile(file, st)) continue;
        return ReadAll(fd.Get(), content, kProfileFileSizeLimit);
    }
    return EBUSY;
}

// Removes the lines marked in erase, all in one pass: the others keep their order.
void EraseLines(std::vector<IniLine>& lines, const std::vector<bool>& erase) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (erase[i]) continue;
        if (kept != i) lines[kept] = std::move(lines[i]);
        ++kept;
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(kept), lines.end());
}

// What WriteProfileString makes of the file's content: after, and whether it
// differs (changed); errno when the content may not be written (EILSEQ) or
// the result would be too large (EFBIG).
int Edit(std::string_view content, std::string_view sectionName, const std::optional<std::string>& key,
         std::string_view keyName, const std::optional<std::string>& value, std::string& after, bool& changed) {
    changed = false;
    // A stray last byte would put every character written after it out of
    // step; such a file is not changed.
    if (IsUtf16Le(content) && content.size() % 2 != 0) return EILSEQ;
    IniText text = Split(content);
    auto& lines = text.Lines;
    const auto sections = FindSections(lines, sectionName);

    if (!key || !value) {
        std::vector<bool> erase(lines.size(), false);
        if (!key) {
            for (const auto& r : sections) {
                std::fill(erase.begin() + static_cast<std::ptrdiff_t>(r.Header),
                          erase.begin() + static_cast<std::ptrdiff_t>(r.End), true);
            }
            changed = !sections.empty();
        } else if (!sections.empty()) {
            const auto& r = sections.front();
            for (std::size_t i = r.Begin; i < r.End; ++i) {
                auto name = KeyName(lines[i].Text);
                if (name && NamesEqual(*name, keyName)) erase[i] = changed = true;
            }
        }
        if (changed) EraseLines(lines, erase);
    } else if (sections.empty()) {
        InsertLine(text, lines.size(), "[" + std::string(sectionName) + "]");
        InsertLine(text, lines.size(), std::string(keyName) + "=" + *value);
        changed = true;
    } else {
        const auto& r = sections.front();
        std::size_t lastContent = r.Header;
        bool replaced = false;
        for (std::size_t i = r.Begin; i < r.End && !replaced; ++i) {
            auto name = KeyName(lines[i].Text);
            if (name && NamesEqual(*name, keyName)) {
                ReplaceLine(lines[i], std::string(*name) + "=" + *value);
                replaced = true;
            }
            if (!TrimBlanks(lines[i].Text).empty()) lastContent = i;
        }
        if (!replaced) InsertLine(text, lastContent + 1, std::string(keyName) + "=" + *value);
        changed = true;
    }
    if (!changed) return 0;
    after = Join(text);
    // We would not read it again.
    return after.size() > kProfileFileSizeLimit ? EFBIG : 0;
}

// The read-modify-write of WriteProfileString on the open, locked file; errno
// on failure.
int WriteLocked(int fd, std::string_view sectionName, const std::optional<std::string>& key, std::string_view keyName,
                const std::optional<std::string>& value) {
    std::string content;
    if (const int error = ReadAll(fd, content, kProfileFileSizeLimit); error != 0) return error;
    std::string after;
    bool changed = false;
    if (const int error = Edit(content, sectionName, key, keyName, value, after, changed); error != 0) return error;
    return changed ? Replace(fd, content, after) : 0;
}

// How many links a new file's path may lead through, as the system allows.
constexpr int kMaxLinkHops = 40;

// Where a new file for the path goes: the path itself, or, for a link, the
// end of the chain of links it names (the file is written through to its
// target). EEXIST when a file is there by now, another errno when the place
// cannot be read.
int NewFilePlace(const fs::path& file, fs::path& place) {
    place = file;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(place.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) return EEXIST;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(place.c_str(), target.data(), target.size());
        if (n < 0) return errno == EINVAL ? EEXIST : errno; // no link any more
        if (static_cast<std::size_t>(n) == target.size()) return ENAMETOOLONG;
        target.resize(static_cast<std::size_t>(n));
        place = place.parent_path() / fs::path(target);
    }
    return ELOOP;
}

// Gives the unnamed file open as fd the name place; EEXIST when that name is
// taken (nothing is replaced). Through /proc, which any user may; else by the
// descriptor itself, which the system allows a privileged process only.
int NameUnnamedFile(int fd, const fs::path& place) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, place.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return errno;
    return ::linkat(fd, "", AT_FDCWD, place.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Creates a file under a private name beside place, for a file system that
// has no unnamed files; -1 with errno on failure.
int CreatePrivateFile(const fs::path& place, fs::path& privateName) {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
        std::uint64_t tag = 0;
        {
            const std::lock_guard lock(mutex);
            tag = random();
        }
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(tag));
        privateName = place.parent_path() / ("." + place.filename().string() + suffix);
        const int fd = ::open(privateName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives the written file under its private name the name place as well, and
// drops the private name; EEXIST when place is taken (nothing is replaced).
// A file system without hard links moves it there instead.
int NamePrivateFile(const fs::path& privateName, const fs::path& place) {
    int error = ::link(privateName.c_str(), place.c_str()) == 0 ? 0 : errno;
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
        if (::renameat2(AT_FDCWD, privateName.c_str(), AT_FDCWD, place.c_str(), RENAME_NOREPLACE) == 0) return 0;
        error = errno;
    }
    (void)::unlink(privateName.c_str());
    return error;
}

// Writes a new file for the path: named only once content stands, so a
// failure leaves nothing behind. EEXIST when a file took the path meanwhile
// (it is written as an existing file then); other errno on failure.
int WriteNewFile(const fs::path& file, std::string_view content) {
    fs::path place;
    if (const int error = NewFilePlace(file, place); error != 0) return error;
    // Mode 0666 less the umask, as a file created by name would get.
    const int unnamed = ::open(place.parent_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        const FileHandle fd(unnamed);
        if (const int error = Replace(fd.Get(), {}, content); error != 0) return error;
        return NameUnnamedFile(fd.Get(), place);
    }
    // A file system without unnamed files (EOPNOTSUPP; EISDIR from a kernel
    // without them).
    if (errno != EOPNOTSUPP && errno != EISDIR) return errno;
    fs::path privateName;
    const FileHandle fd(CreatePrivateFile(place, privateName));
    if (fd.Get() < 0) return errno;
    if (const int error = Replace(fd.Get(), {}, content); error != 0) {
        (void)::unlink(privateName.c_str());
        return error;
    }
    return NamePrivateFile(privateName, place);
}

} // namespace

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                             std::size_t bufferSize, const fs::path& file, long* lastError) {
    if (lastError) *lastError = 0;
    if (bufferSize == 0) return {};
    if (!file.is_absolute()) {
        if (lastError) *lastError = EINVAL;
        return detail::ProfileDefault(defaultValue, bufferSize);
    }
    std::string result;
    bool found = false;
    std::string content;
    // A read never fails: a file that is not there, cannot be read, is too
    // large or is no regular file gives the default.
    if (const int error = ReadProfileFile(file, content); error != 0) {
        if (lastError && error != ENOENT && error != ENOTDIR) *lastError = error;
    } else {
        const IniText text = Split(content);
        const auto sections = FindSections(text.Lines, TrimBlanks(section));
        if (!sections.empty()) {
            const auto& r = sections.front();
            for (std::size_t i = r.Begin; i < r.End; ++i) {
                auto name = KeyName(text.Lines[i].Text);
                if (name && NamesEqual(*name, TrimBlanks(key))) {
                    result = std::string(KeyValue(text.Lines[i].Text));
                    found = true;
                    break;
                }
            }
        }
    }
    return found ? detail::CutToUtf16Units(result, bufferSize - 1) : detail::ProfileDefault(defaultValue, bufferSize);
}

bool WriteProfileString(const std::optional<std::string>& section, const std::optional<std::string>& key,
                        const std::optional<std::string>& value, const fs::path& file, long* lastError) {
    if (lastError) *lastError = 0;
    if (!file.is_absolute()) return Fail(lastError, EINVAL);
    if (!section) {
        // No section, key or value only asks to flush a cache, which we do not keep.
        if (!key && !value) return true;
        return Fail(lastError, EINVAL);
    }
    if (!detail::ProfileWriteArgumentsValid(*section, key, value)) return Fail(lastError, EINVAL);
    const std::string_view sectionName = TrimBlanks(*section);
    const std::string_view keyName = key ? TrimBlanks(*key) : std::string_view{};

    for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
        // Opened for writing first, as the Windows function does: a file that
        // may not be written fails the call even when nothing would change. A
        // link is written through to its target.
        const int opened = OpenRegularFile(file, O_RDWR);
        if (opened < 0 && errno == ENOENT) {
            // Deleting from a file that is not there changes nothing and creates nothing.
            if (!key || !value) return true;
            std::string content;
            bool changed = false;
            int error = Edit({}, sectionName, key, keyName, value, content, changed);
            if (error == 0) error = WriteNewFile(file, content);
            // A file that took the path meanwhile is written as it is.
            if (error == EEXIST) continue;
            if (error != 0) return Fail(lastError, error);
            return true;
        }
        if (opened < 0) return Fail(lastError, errno);
        const FileHandle fd(opened);
        struct stat st {};
        if (::fstat(fd.Get(), &st) != 0) return Fail(lastError, errno);
        if (IsReadOnly(st)) return Fail(lastError, EACCES);
        // Both held until the call ends: no other thread or process reads or
        // writes the file between our read and our write.
        const FileLocks::Held inProcess(InProcessLocks(), st.st_dev, st.st_ino, true);
        if (const int error = Lock(fd.Get(), LOCK_EX); error != 0) return Fail(lastError, error);
        if (!PathNamesFile(file, st)) continue;
        if (const int error = WriteLocked(fd.Get(), sectionName, key, keyName, value); error != 0)
            return Fail(lastError, error);
        return true;
    }
    return Fail(lastError, EBUSY);
}

} // namespace velquist::platform
