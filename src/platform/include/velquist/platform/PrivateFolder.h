#pragma once
// A folder that only the system and administrators (Windows), or only this
// user (Linux), can write: for files that an elevated program runs.
#include <filesystem>

namespace velquist::platform {

// Creates the folder (and missing parents, which keep their defaults) or
// takes the existing one, and restricts it: Linux mode 0700, owned by this
// user; Windows an access list of its own (not inherited) that grants full
// control to Administrators and SYSTEM only. A path that is a link or not a
// folder is refused with InvalidOperationError; a failure of the system call
// is NativeError.
void CreatePrivateFolder(const std::filesystem::path& folder);

} // namespace velquist::platform
