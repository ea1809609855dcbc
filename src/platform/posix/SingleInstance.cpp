// The named mutex as an exclusive flock on /tmp/<name>.lock. /tmp is shared by
// every user, so one instance runs on the machine whoever started it.
#include "velquist/platform/SingleInstance.h"

#include "velquist/platform/Errors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist::platform {

namespace {

// $VELQUIST_LOCK_DIR when it names an absolute folder (tests keep their
// instances apart with it), else /tmp.
std::string LockFolder() {
    if (const char* folder = std::getenv("VELQUIST_LOCK_DIR"); folder && folder[0] == '/') return folder;
    return "/tmp";
}

std::string LockFilePath(const std::string& name) {
    std::string file;
    for (char c : name) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        file += safe ? c : '_';
    }
    return LockFolder() + "/" + file + ".lock";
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

std::string Unusable(const std::string& path, const std::string& why) {
    return "the single-instance lock file '" + path + "' cannot be used: " + why;
}

std::string OpenProblem(const std::string& path, int err) {
    if (err == ELOOP) return Unusable(path, "it is a symbolic link");
    if (err == ENXIO) return Unusable(path, "it is a socket or a device");
    return Unusable(path, std::strerror(err));
}

} // namespace

struct NamedMutex::Impl {
    int Fd = -1;
    std::string Problem;
};

NamedMutex::NamedMutex(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

NamedMutex::~NamedMutex() { Release(); }

std::unique_ptr<NamedMutex> NamedMutex::Create(const std::string& name, bool& createdNew) {
    if (name.empty()) throw ArgumentError("name");
    createdNew = false;
    const std::string path = LockFilePath(name);
    auto impl = std::make_unique<Impl>();
    // A lock file we cannot use counts as another instance, as a kernel mutex
    // whose access is refused does on Windows; Problem() says why.
    auto unusable = [&impl](std::string problem) {
        impl->Problem = std::move(problem);
        return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(impl)));
    };
    const int fd = OpenLockFile(path);
    if (fd < 0) return unusable(OpenProblem(path, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return unusable(Unusable(path, std::strerror(err)));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return unusable(Unusable(path, S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file"));
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EINTR) continue;
        ::close(fd);
        if (err == EWOULDBLOCK) return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(impl)));
        return unusable(Unusable(path, std::strerror(err)));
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

const std::string& NamedMutex::Problem() const noexcept { return _impl->Problem; }

} // namespace velquist::platform
