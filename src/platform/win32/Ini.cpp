#include "velquist/platform/Ini.h"

#include "WinText.h"

#include "../shared/IniRules.h"

#include <limits>
#include <vector>

namespace velquist::platform {

namespace {

using win32::ToUtf8;
using win32::ToWide;

bool Fail(long* lastError, long code) {
    if (lastError) *lastError = code;
    return false;
}

// Why the file cannot be read, found by opening it the way the profile
// functions do: 0 when it opens, or when it is not there (a missing file or
// folder reads as an empty one), else the system's code, such as
// ERROR_ACCESS_DENIED (also for a folder) or ERROR_SHARING_VIOLATION. The
// profile functions themselves leave no code that tells these apart.
long ReadProblem(const std::wstring& file) {
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return 0;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : static_cast<long>(error);
}

} // namespace

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                             std::size_t bufferSize, const std::filesystem::path& file, long* lastError) {
    if (lastError) *lastError = 0;
    if (bufferSize == 0) return {};
    // A relative name would be looked up in the Windows folder.
    if (!file.is_absolute()) {
        if (lastError) *lastError = ERROR_INVALID_PARAMETER;
        return detail::ProfileDefault(defaultValue, bufferSize);
    }
    try {
        const std::wstring wsection = ToWide(section, "section");
        const std::wstring wkey = ToWide(key, "key");
        const std::wstring wdefault = ToWide(defaultValue, "defaultValue");
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bufferSize, std::numeric_limits<DWORD>::max()));
        std::vector<wchar_t> buffer(size, L'\0');
        const std::wstring wfile = file.wstring();
        if (lastError) *lastError = ReadProblem(wfile);
        DWORD n = GetPrivateProfileStringW(wsection.c_str(), wkey.c_str(), wdefault.c_str(), buffer.data(), size,
                                           wfile.c_str());
        // A cut that split a surrogate pair leaves half a character: drop it.
        if (n > 0 && buffer[n - 1] >= 0xD800 && buffer[n - 1] <= 0xDBFF) --n;
        return ToUtf8(std::wstring_view(buffer.data(), n));
    } catch (const ArgumentError&) {
        return detail::ProfileDefault(defaultValue, bufferSize);
    }
}

bool WriteProfileString(const std::optional<std::string>& section, const std::optional<std::string>& key,
                        const std::optional<std::string>& value, const std::filesystem::path& file, long* lastError) {
    if (lastError) *lastError = 0;
    if (!file.is_absolute()) return Fail(lastError, ERROR_INVALID_PARAMETER);
    if (!section) {
        if (!key && !value) return true; // only a flush request
        return Fail(lastError, ERROR_INVALID_PARAMETER);
    }
    if (!detail::ProfileWriteArgumentsValid(*section, key, value)) return Fail(lastError, ERROR_INVALID_PARAMETER);
    const std::wstring wsection = ToWide(*section, "section");
    const std::wstring wkey = key ? ToWide(*key, "key") : std::wstring();
    const std::wstring wvalue = value ? ToWide(*value, "value") : std::wstring();
    SetLastError(0);
    const BOOL ok = WritePrivateProfileStringW(wsection.c_str(), key ? wkey.c_str() : nullptr,
                                               value ? wvalue.c_str() : nullptr, file.wstring().c_str());
    const DWORD error = GetLastError();
    if (!ok) return Fail(lastError, error != 0 ? static_cast<long>(error) : static_cast<long>(ERROR_GEN_FAILURE));
    return true;
}

} // namespace velquist::platform
