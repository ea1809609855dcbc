#pragma once
// The Windows drives of the stand-in: <state>/drives/<letter>/... holds the
// files that Windows paths on that drive name.
#include <filesystem>
#include <optional>
#include <string>

namespace velquist::platform::standin {

std::filesystem::path DrivesFolder();

// The Windows path ("C:\Program Files (x86)\x.dll") of a file under the
// drives folder, spelt as on disk; nullopt for any other file.
std::optional<std::string> ToWindowsPath(const std::filesystem::path& file);

} // namespace velquist::platform::standin
