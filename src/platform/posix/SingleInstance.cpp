// The named mutex as an exclusive flock on /tmp/<name>.lock. /tmp is shared by
// every user, so one instance runs on the machine whoever started it.
#include "velquist/platform/SingleInstance.h"

#include "velquist/platform/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist::platform {

namespace {

std::string LockFilePath(const std::string& name) {
    std::string file;
    for (char c : name) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.';
        file += safe ? c : '_';
    }
    return "/tmp/" + file + ".lock";
}

// Opens the lock file without following links and without O_CREAT on a file
// that exists: /tmp may refuse O_CREAT on another user's file
// (fs.protected_regular). Read access is enough for flock. -1 with errno set.
int OpenLockFile(const std::string& path) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Readable for everyone whatever the umask, so another user's instance can lock it too.
            ::fchmod(fd, 0444);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EAGAIN;
    return -1;
}

} // namespace

struct NamedMutex::Impl {
    int Fd = -1;
};

NamedMutex::NamedMutex(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

NamedMutex::~NamedMutex() { Release(); }

std::unique_ptr<NamedMutex> NamedMutex::Create(const std::string& name, bool& createdNew) {
    if (name.empty()) throw ArgumentError("name");
    createdNew = false;
    const std::string path = LockFilePath(name);
    auto impl = std::make_unique<Impl>();
    const int fd = OpenLockFile(path);
    if (fd < 0) {
        const int err = errno;
        // As with a kernel mutex whose access is refused: another user holds it.
        if (err == EACCES || err == EPERM) return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(impl)));
        throw NativeError("Cannot open the lock file '" + path + "': " + std::strerror(err), err);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw NativeError("Cannot inspect the lock file '" + path + "': " + std::strerror(err), err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw NativeError("The lock file '" + path + "' is not a regular file.", EINVAL);
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EINTR) continue;
        ::close(fd);
        if (err == EWOULDBLOCK) return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(impl)));
        throw NativeError("Cannot lock '" + path + "': " + std::strerror(err), err);
    }
    impl->Fd = fd;
    createdNew = true;
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(impl)));
}

void NamedMutex::Release() {
    if (!_impl || _impl->Fd < 0) return;
    // The file stays: removing it would let a later start lock a new file while
    // an older process still waits on the old one.
    ::flock(_impl->Fd, LOCK_UN);
    ::close(_impl->Fd);
    _impl->Fd = -1;
}

bool NamedMutex::Owned() const noexcept { return _impl && _impl->Fd >= 0; }

} // namespace velquist::platform
