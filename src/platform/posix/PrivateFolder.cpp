#include <velquist/platform/PrivateFolder.h>
#include <velquist/platform/Errors.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist::platform {

namespace {

std::string PathText(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

void CreatePrivateFolder(const std::filesystem::path& folder) {
    const std::string text = PathText(folder);
    if (text.empty()) throw ArgumentError("folder");
    if (folder.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(folder.parent_path(), ec);
        if (ec) throw NativeError("Cannot create " + PathText(folder.parent_path()) + ": " + ec.message(), ec.value());
    }
    if (::mkdir(text.c_str(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        throw NativeError("Cannot create " + text + ": " + std::strerror(error), error);
    }
    // Opened without following a link, so the checks and the change apply to
    // the folder itself.
    const int fd = ::open(text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR) throw InvalidOperationError(text + " is not a folder.");
        throw NativeError("Cannot open " + text + ": " + std::strerror(error), error);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw NativeError("Cannot read " + text + ": " + std::strerror(error), error);
    }
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        throw InvalidOperationError(text + " belongs to another user.");
    }
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        const int error = errno;
        ::close(fd);
        throw NativeError("Cannot restrict " + text + ": " + std::strerror(error), error);
    }
    ::close(fd);
}

} // namespace velquist::platform
