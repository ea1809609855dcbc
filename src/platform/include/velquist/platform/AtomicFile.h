#pragma once
// Replacing a file so that a crash or a failed write never leaves it half
// written: the bytes go to a new file in the same folder, reach the disk, and
// then take the target's name in one step.
#include <filesystem>
#include <optional>
#include <string_view>

namespace velquist::platform {

struct AtomicWriteOptions {
    // Permission bits of the new file on POSIX (0600 for a file only the user
    // may read). None: those of the file it replaces, or 0666 less the umask
    // for a new one. Windows gives the file the folder's inherited access list.
    std::optional<unsigned> PosixMode;
};

// Writes bytes as the whole content of path, replacing any file there. On a
// failure the old file is untouched, no temporary file is left behind, and a
// NativeError carries the system's code.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         const AtomicWriteOptions& options = {});

} // namespace velquist::platform
