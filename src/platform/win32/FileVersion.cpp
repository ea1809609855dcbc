#include "velquist/platform/FileVersion.h"

#include "WinText.h"

#include <cwchar>
#include <vector>

namespace fs = std::filesystem;

namespace velquist::platform {

namespace {

// The "\StringFileInfo\<language><code page>\FileVersion" string of a version
// block; nullopt when that table or that string is missing.
std::optional<std::string> StringInTable(const std::vector<BYTE>& block, DWORD languageAndCodePage) {
    wchar_t query[64];
    std::swprintf(query, 64, L"\\StringFileInfo\\%08lX\\FileVersion", static_cast<unsigned long>(languageAndCodePage));
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query, &value, &length) || !value) return std::nullopt;
    const auto* text = static_cast<const wchar_t*>(value);
    return win32::ToUtf8(std::wstring_view(text, wcsnlen(text, length)));
}

} // namespace

std::optional<std::string> FileVersionText(const fs::path& file) {
    const std::wstring name = file.wstring();
    const std::string shown = win32::PathToUtf8(file);

    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
            throw FileNotFoundError(shown);
        win32::ThrowWin32("Cannot read '" + shown + "'", error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw FileNotFoundError(shown);

    DWORD ignored = 0;
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
    if (size == 0) {
        const DWORD error = GetLastError();
        switch (error) {
        case ERROR_SUCCESS:
        case ERROR_RESOURCE_DATA_NOT_FOUND:
        case ERROR_RESOURCE_TYPE_NOT_FOUND:
        case ERROR_RESOURCE_NAME_NOT_FOUND:
        case ERROR_RESOURCE_LANG_NOT_FOUND:
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_BAD_FORMAT:
        case ERROR_INVALID_DATA:
            return std::nullopt; // not an image, or one without a version resource
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            throw FileNotFoundError(shown);
        default:
            win32::ThrowWin32("GetFileVersionInfoSize failed for '" + shown + "'", error);
        }
    }
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(name.c_str(), 0, size, block.data()))
        win32::ThrowWin32("GetFileVersionInfo failed for '" + shown + "'", GetLastError());

    std::vector<DWORD> tables;
    void* translation = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translation, &length) && translation &&
        length >= 2 * sizeof(WORD)) {
        const auto* pair = static_cast<const WORD*>(translation);
        tables.push_back((static_cast<DWORD>(pair[0]) << 16) | pair[1]);
    }
    // U.S. English with the Unicode, Windows Latin-1 and neutral code pages.
    tables.insert(tables.end(), {0x040904B0u, 0x040904E4u, 0x04090000u});
    for (const DWORD table : tables)
        if (auto text = StringInTable(block, table)) return text;
    return std::nullopt;
}

} // namespace velquist::platform
