#pragma once
#include <filesystem>
#include <string>

namespace velquist::platform::standin {

// The folder that holds the Linux stand-ins' state: $VELQUIST_STANDIN_DIR when
// set, else ~/.local/state/velquist-standin/. Read anew on every call so tests
// can point it at a temporary folder.
std::filesystem::path StateFolder();

// Reads a whole file. false when it does not exist; NativeError (with errno)
// when it exists but cannot be read (a folder, a path under a regular file...).
bool ReadFileIfExists(const std::filesystem::path& file, std::string& content);

// Replaces a file's content through a temporary file in the same folder and a
// rename, creating the folder when missing (when createFolder); NativeError on
// failure, in which case the old file is left as it was.
void WriteFileAtomically(const std::filesystem::path& file, const std::string& content, bool createFolder = true);

} // namespace velquist::platform::standin
