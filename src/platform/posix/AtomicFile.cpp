#include "velquist/platform/AtomicFile.h"

#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "velquist/platform/Errors.h"

namespace velquist::platform {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path, int error) {
    throw NativeError(what + " '" + path.string() + "': " + std::generic_category().message(error), error);
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& path) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return path.parent_path() / ("." + path.filename().string() + "." + std::to_string(random() % 1000000000) + ".tmp");
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, const AtomicWriteOptions& options) {
    const std::filesystem::path temporary = TemporaryBeside(path);
    // O_EXCL and O_NOFOLLOW: never write through something planted at that name.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(options.PosixMode.value_or(0666)));
    if (fd < 0) Fail("Could not create a file beside", path, errno);
    // The mode asked for whatever the umask, else the replaced file's.
    std::optional<mode_t> mode;
    struct stat existing {};
    if (options.PosixMode) {
        mode = static_cast<mode_t>(*options.PosixMode);
    } else if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    }
    bool ok = (!mode || ::fchmod(fd, *mode) == 0) && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        Fail("Could not write", path, error != 0 ? error : EIO);
    }
    // The new name reaches the disk with the folder.
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

} // namespace velquist::platform
