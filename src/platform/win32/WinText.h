#pragma once
// UTF-8 (the API's strings) to and from UTF-16 (the Win32 wide functions).
#include "velquist/platform/Errors.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace velquist::platform::win32 {

// ArgumentError naming what when the text is not valid UTF-8.
inline std::wstring ToWide(std::string_view utf8, const char* what) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, 0);
    if (n <= 0) throw ArgumentError(std::string(what) + ": the text is not valid UTF-8");
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

inline std::string ToUtf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

inline std::string PathToUtf8(const std::filesystem::path& path) { return ToUtf8(std::wstring_view(path.wstring())); }

[[noreturn]] inline void ThrowWin32(const std::string& what, DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = what;
    if (n > 0 && text) {
        std::wstring_view detail(text, n);
        while (!detail.empty() && (detail.back() == L'\r' || detail.back() == L'\n' || detail.back() == L' '))
            detail.remove_suffix(1);
        message += ": " + ToUtf8(detail);
    }
    if (text) LocalFree(text);
    throw NativeError(message + " (" + std::to_string(code) + ")", static_cast<long>(code));
}

} // namespace velquist::platform::win32
