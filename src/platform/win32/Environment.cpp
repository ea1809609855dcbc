#include "velquist/platform/Environment.h"

#include "WinText.h"

#include <vector>

namespace velquist::platform {

std::optional<std::string> GetEnvironmentVariable(const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
    std::wstring wname;
    try {
        wname = win32::ToWide(name, "name");
    } catch (const ArgumentError&) {
        return std::nullopt;
    }
    std::vector<wchar_t> buffer(256);
    for (;;) {
        SetLastError(0);
        const DWORD n = ::GetEnvironmentVariableW(wname.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (n < buffer.size()) return win32::ToUtf8(std::wstring_view(buffer.data(), n));
        buffer.resize(n); // n counts the terminating NUL when the buffer was too small
    }
}

std::string ExpandEnvironmentVariables(const std::string& text) {
    if (text.empty()) return {};
    const std::wstring source = win32::ToWide(text, "text");
    std::vector<wchar_t> buffer(source.size() + 64);
    for (;;) {
        const DWORD n = ExpandEnvironmentStringsW(source.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) win32::ThrowWin32("ExpandEnvironmentStrings failed", GetLastError());
        if (n <= buffer.size()) return win32::ToUtf8(std::wstring_view(buffer.data(), n - 1));
        buffer.resize(n);
    }
}

std::filesystem::path SystemDriveRoot() {
    const auto drive = GetEnvironmentVariable("SystemDrive");
    if (!drive || drive->empty()) return L"C:\\";
    return std::filesystem::path(win32::ToWide(*drive + "\\", "SystemDrive"));
}

} // namespace velquist::platform
