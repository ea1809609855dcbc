#include "velquist/platform/KnownFolders.h"

#include "WinText.h"

#include <initguid.h> // defines FOLDERID_RoamingAppData here, without libuuid
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

namespace fs = std::filesystem;

namespace velquist::platform {

fs::path ProgramFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) win32::ThrowWin32("GetModuleFileName failed", GetLastError());
        if (n < buffer.size()) return fs::path(std::wstring(buffer.data(), n)).parent_path();
        buffer.resize(buffer.size() * 2);
    }
}

fs::path RoamingAppDataFolder() {
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path);
    if (FAILED(hr)) {
        CoTaskMemFree(path);
        throw NativeError("SHGetKnownFolderPath failed for the roaming application data folder", static_cast<long>(hr));
    }
    fs::path result(path);
    CoTaskMemFree(path);
    return result;
}

fs::path TempFolder() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
    if (n == 0 || n > MAX_PATH + 1) win32::ThrowWin32("GetTempPath failed", GetLastError());
    std::wstring path(buffer, n);
    if (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

fs::path SystemDirectory() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) win32::ThrowWin32("GetSystemDirectory failed", GetLastError());
    return std::wstring(buffer, n);
}

} // namespace velquist::platform
