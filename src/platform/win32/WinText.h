#pragma once
// UTF-8 (the API's strings) to and from UTF-16 (the Win32 wide functions).
#include "velquist/platform/Errors.h"
#include "velquist/platform/Utf8.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace velquist::platform::win32 {

// ArgumentError naming what when the text is not valid UTF-8.
inline std::wstring ToWide(std::string_view utf8, const char* what) {
    auto wide = utf8::TryToWide(utf8);
    if (!wide) throw ArgumentError(std::string(what) + ": the text is not valid UTF-8");
    return std::move(*wide);
}

inline std::string ToUtf8(std::wstring_view wide) { return utf8::FromWide(wide); }

inline std::string PathToUtf8(const std::filesystem::path& path) { return ToUtf8(std::wstring_view(path.wstring())); }

[[noreturn]] inline void ThrowWin32(const std::string& what, DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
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
