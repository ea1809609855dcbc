#include "StandIn.h"

#include "velquist/platform/AtomicFile.h"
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
