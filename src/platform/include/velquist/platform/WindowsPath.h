#pragma once
// Windows absolute paths ("C:\Windows\system32\x.dll") as they appear in the
// rules that look for installed components, and the file each one names.
#include <filesystem>
#include <string>
#include <string_view>

namespace velquist::platform {

// The system directory in its Windows form ("C:\Windows\system32").
// Windows: GetSystemDirectory. Linux: the stand-in setting "SystemDirectory"
// in windows.json in the stand-in state folder; "C:\Windows\system32" when the
// file or the setting is missing. A malformed windows.json is a NativeError.
std::string WindowsSystemDirectoryText();

// The file that a Windows absolute path names. Windows: the path itself.
// Linux: a file under <state>/drives/<letter>/..., where the letter folder and
// each component are matched without regard to case as Windows does (an
// existing entry's own spelling wins; missing ones keep the spelling given).
// Both separators are accepted; "." and ".." are resolved as Windows does, so
// the result never leaves the drive's folder. ArgumentError "path" for
// anything but a drive-letter absolute path ("X:\..." or "X:/...").
std::filesystem::path FromWindowsPath(std::string_view path);

} // namespace velquist::platform
