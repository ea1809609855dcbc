#include "velquist/platform/AtomicFile.h"

#include <algorithm>
#include <random>
#include <string>

#include <windows.h>

#include "WinText.h"
#include "velquist/platform/Errors.h"

namespace velquist::platform {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path, DWORD error) {
    win32::ThrowWin32(what + " '" + win32::PathToUtf8(path) + "'", error);
}

} // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, const AtomicWriteOptions&) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::filesystem::path temporary =
        path.parent_path() / (path.filename().wstring() + L"." + std::to_wstring(random() % 1000000000) + L".tmp");
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("Could not create a file beside", path, GetLastError());
    DWORD error = ERROR_SUCCESS;
    std::size_t done = 0;
    while (error == ERROR_SUCCESS && done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) error = GetLastError();
        done += written;
    }
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = GetLastError();
    CloseHandle(file);
    // MOVEFILE_WRITE_THROUGH returns once the rename is on the disk; the old
    // file stays whole until then.
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temporary.c_str());
        Fail("Could not write", path, error);
    }
}

} // namespace velquist::platform
