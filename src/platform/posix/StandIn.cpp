#include "StandIn.h"

#include "velquist/platform/Errors.h"

#include <atomic>
#include <cerrno>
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

bool ReadFileIfExists(const fs::path& file, std::string& content) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return false;
        ThrowErrno("Cannot open", file, err);
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        ThrowErrno("Cannot read", file, EISDIR);
    }
    content.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ThrowErrno("Cannot read", file, err);
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

void WriteFileAtomically(const fs::path& file, const std::string& content, bool createFolder) {
    static std::atomic<unsigned> counter{0};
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
    fs::path temp = file;
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) ThrowErrno("Cannot create", temp, errno);
    // Keep the permissions of the file being replaced.
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            ThrowErrno("Cannot write", temp, err);
        }
        written += static_cast<std::size_t>(n);
    }
    int err = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        ThrowErrno("Cannot write", temp, err);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        ThrowErrno("Cannot replace", file, err);
    }
}

} // namespace velquist::platform::standin
