#include "StandIn.h"

#include "velquist/platform/AtomicFile.h"
#include "velquist/platform/Errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace velquist::platform::standin {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what, const fs::path& file, int code) {
    throw NativeError(what + " '" + file.string() + "': " + std::strerror(code), code);
}

[[noreturn]] void ThrowNotRegular(const fs::path& file, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) ThrowErrno("Cannot read", file, EISDIR);
    const char* kind = S_ISFIFO(st.st_mode)                         ? " (a pipe)"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? " (a device)"
                       : S_ISSOCK(st.st_mode)                       ? " (a socket)"
                                                                    : "";
    throw NativeError("Cannot read '" + file.string() + "': not a regular file" + kind, EINVAL);
}

[[noreturn]] void ThrowTooLarge(const fs::path& file, std::size_t sizeLimit) {
    throw NativeError("Cannot read '" + file.string() + "': larger than " + std::to_string(sizeLimit) + " bytes",
                      EFBIG);
}

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() { ::close(_fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

private:
    int _fd;
};

fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

} // namespace

fs::path StateFolder() {
    if (const char* dir = std::getenv("VELQUIST_STANDIN_DIR"); dir && *dir) return dir;
    return HomeFolder() / ".local" / "state" / "velquist-standin";
}

bool ReadFileIfExists(const fs::path& file, std::string& content, std::size_t sizeLimit) {
    // A pipe, a device or a socket is refused before it is opened: opening one
    // may block (a pipe without a writer) or act on the device, and reading one
    // may never end (/dev/zero). One that takes the path in the meantime is
    // opened without blocking and refused by the check of the descriptor.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT) return false;
        ThrowErrno("Cannot read", file, err);
    }
    if (!S_ISREG(st.st_mode)) ThrowNotRegular(file, st);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return false;
        ThrowErrno("Cannot open", file, err);
    }
    const Descriptor closer(fd);
    if (::fstat(fd, &st) != 0) ThrowErrno("Cannot read", file, errno);
    if (!S_ISREG(st.st_mode)) ThrowNotRegular(file, st);
    // procfs tells 0 and sysfs a page here; the read below keeps to the bound
    // whatever the size says.
    if (static_cast<std::uintmax_t>(st.st_size) > sizeLimit) ThrowTooLarge(file, sizeLimit);
    if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        ThrowErrno("Cannot read", file, errno);
    content.clear();
    char buffer[65536];
    for (;;) {
        // One byte past the bound tells a file that grew beyond it.
        const std::size_t room = sizeLimit + 1 - content.size();
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, room));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("Cannot read", file, errno);
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() > sizeLimit) {
            content.clear();
            ThrowTooLarge(file, sizeLimit);
        }
    }
    return true;
}

void WriteFileAtomically(const fs::path& file, const std::string& content, bool createFolder) {
    std::error_code ec;
    const fs::path folder = file.parent_path();
    if (!folder.empty()) {
        if (createFolder) {
            fs::create_directories(folder, ec);
            if (ec) ThrowErrno("Cannot create the folder of", file, ec.value());
        } else {
            struct stat fst {};
            if (::stat(folder.c_str(), &fst) != 0) ThrowErrno("Cannot find the folder of", file, errno);
            if (!S_ISDIR(fst.st_mode)) ThrowErrno("Cannot find the folder of", file, ENOTDIR);
        }
    }
    platform::WriteFileAtomically(file, content);
}

} // namespace velquist::platform::standin
