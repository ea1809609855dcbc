#pragma once
// Which drive letter a Windows path is on: the path's text alone, kept apart
// from the volume reads so the rules can be checked on any text.
#include <optional>
#include <string_view>

namespace velquist::platform::win32 {

// The letter, in upper case, of the drive that holds path: "C:\x", "c:x",
// "\\?\C:\x" and "\\.\C:\x" are on C. A path that names no letter ("x",
// "\x") is on the drive of currentFolder. A share ("\\server\share\x",
// "\\?\UNC\server\share\x") or a device path that names no drive
// ("\\?\Volume{...}\x") is on none.
std::optional<wchar_t> DriveLetterOf(std::wstring_view path, std::wstring_view currentFolder);

} // namespace velquist::platform::win32
