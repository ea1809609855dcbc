#pragma once
// Replacing a file so that a crash or a failed write never leaves it half
// written: the bytes go to a new file in the same folder, reach the disk, and
// then take the target's name in one step.
#include <filesystem>
#include <string_view>

namespace velquist::platform {

struct AtomicWriteOptions {
    // Permission bits of the new file on POSIX (0600 for a file only the user
    // may read); Windows gives it the folder's inherited access list.
    unsigned PosixMode = 0644;
};

// Writes bytes as the whole content of path, replacing any file there. On a
// failure the old file is untouched, no temporary file is left behind, and a
// NativeError carries the system's code.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         const AtomicWriteOptions& options = {});

} // namespace velquist::platform
