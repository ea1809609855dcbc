#include "velquist/platform/WindowsPath.h"

#include "../shared/Text.h"
#include "WinText.h"
#include "velquist/platform/KnownFolders.h"

namespace fs = std::filesystem;

namespace velquist::platform {

std::string WindowsSystemDirectoryText() { return win32::PathToUtf8(SystemDirectory()); }

fs::path FromWindowsPath(std::string_view path) {
    if (!detail::IsDriveAbsolutePath(path) || !utf8::IsValid(path) || path.find('\0') != std::string_view::npos)
        throw ArgumentError("path");
    return fs::path(win32::ToWide(path, "path"));
}

} // namespace velquist::platform
