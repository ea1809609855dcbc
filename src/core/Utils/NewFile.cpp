#include "velquist/core/Utils/NewFile.h"

#include <cerrno>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#endif

namespace velquist::utils {

std::FILE* OpenNewFile(const std::filesystem::path& path) {
#ifdef _WIN32
    return ::_wfopen(path.c_str(), L"wbx");
#else
    // "x" is O_EXCL: with O_CREAT that also refuses a link at the name.
    return std::fopen(path.c_str(), "wbx");
#endif
}

bool NameNewFile(const std::filesystem::path& from, const std::filesystem::path& target) {
#ifdef _WIN32
    // The C runtime's rename never replaces an existing file.
    if (::_wrename(from.c_str(), target.c_str()) == 0) return true;
    const bool named = false;
#else
    // A second name, then the private one dropped: link never replaces. A file
    // system without hard links moves the file, refusing a taken name as well.
    const bool named = ::link(from.c_str(), target.c_str()) == 0;
    if (!named && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) &&
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
#endif
    std::error_code ignored;
    std::filesystem::remove(from, ignored);
    return named;
}

} // namespace velquist::utils
