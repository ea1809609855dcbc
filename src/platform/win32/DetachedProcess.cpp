// Detached start on Windows: CreateProcessW outside our job, without a console
// window and without inherited handles.
#include <velquist/platform/CommandLine.h>
#include <velquist/platform/DetachedProcess.h>
#include <velquist/platform/Errors.h>

#include "WinText.h"

#include <windows.h>

#include <vector>

namespace velquist::platform {

int StartDetached(const DetachedStartInfo& startInfo) {
    const std::wstring program = startInfo.FileName.wstring();
    if (program.empty()) throw ArgumentError("FileName");
    const DWORD attributes = GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw FileNotFoundError(win32::PathToUtf8(startInfo.FileName));
    }
    std::wstring commandLine =
        win32::ToWide(BuildCommandLine(win32::PathToUtf8(startInfo.FileName), startInfo.Arguments), "Arguments");
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');
    const std::wstring workingDirectory = startInfo.WorkingDirectory.wstring();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    const DWORD baseFlags = CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
    // Out of the job this program runs in (the kill-on-close job of a launcher
    // would otherwise end the hand-off with us). A job that forbids breaking
    // away refuses the flag; the start is then tried inside it.
    BOOL started = CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, FALSE,
                                  baseFlags | CREATE_BREAKAWAY_FROM_JOB, nullptr,
                                  workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup, &process);
    if (!started && GetLastError() == ERROR_ACCESS_DENIED) {
        started = CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, baseFlags, nullptr,
                                 workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup, &process);
    }
    if (!started) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            throw FileNotFoundError(win32::PathToUtf8(startInfo.FileName));
        }
        win32::ThrowWin32("Could not start " + win32::PathToUtf8(startInfo.FileName), code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(process.dwProcessId);
}

int CurrentProcessId() noexcept { return static_cast<int>(GetCurrentProcessId()); }

std::filesystem::path CurrentExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) win32::ThrowWin32("Cannot find the program's path", GetLastError());
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace velquist::platform
