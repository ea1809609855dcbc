#pragma once
// Test support for the process and job tests: where the test child program
// lives, reading back what it prints, telling that a process which is not ours
// to wait for has ended, temporary folders and environment variables.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <sstream>
#include <unistd.h>
#endif

namespace velquist::tests {

inline std::filesystem::path TestBinaryFolder() {
#ifdef _WIN32
    wchar_t buffer[MAX_PATH];
    const DWORD size = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::filesystem::path(std::wstring(buffer, size)).parent_path();
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

// True when the Windows build runs under Wine rather than on Windows.
inline bool RunningUnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

inline std::string Utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The child program's full path as UTF-8 text, the form Process takes.
inline std::string ChildProgram() { return Utf8(TestBinaryFolder() / VELQUIST_TEST_CHILD_NAME); }

// Reads back what the child's "args" and "argsfile" modes print: a count line,
// then every argument as hex on a line of its own.
inline std::vector<std::string> DecodeArguments(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> arguments;
    if (lines.empty() || lines[0].rfind("count ", 0) != 0) return {"<malformed output>"};
    const auto count = std::stoul(lines[0].substr(6));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string argument;
        for (std::size_t j = 0; j + 1 < lines[i].size(); j += 2)
            argument.push_back(static_cast<char>(std::stoi(lines[i].substr(j, 2), nullptr, 16)));
        arguments.push_back(argument);
    }
    if (arguments.size() != count) return {"<count mismatch>"};
    return arguments;
}

// True once the process with that id has ended (a zombie counts as ended).
inline bool WaitUntilGone(int pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
#ifdef _WIN32
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return true;
    const auto wait = WaitForSingleObject(process, static_cast<DWORD>(timeout.count()));
    CloseHandle(process);
    (void)deadline;
    return wait == WAIT_OBJECT_0;
#else
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(stat, text)) return true;
        const auto close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X'))
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
#endif
}

// How many instances of the child program this test binary has started (as
// their parent) that are still running.
inline int RunningChildPrograms() {
    int count = 0;
#ifdef _WIN32
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    const std::filesystem::path name = VELQUIST_TEST_CHILD_NAME;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID != GetCurrentProcessId() ||
            _wcsicmp(entry.szExeFile, name.wstring().c_str()) != 0)
            continue;
        if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) ++count;
            CloseHandle(process);
        }
    }
    CloseHandle(snapshot);
#else
    const auto self = std::to_string(getpid());
    const auto program = TestBinaryFolder() / VELQUIST_TEST_CHILD_NAME;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state, parent;
        fields >> state >> parent;
        if (parent != self || state == "Z" || state == "X") continue;
        std::error_code error;
        if (std::filesystem::equivalent(std::filesystem::read_symlink(entry.path() / "exe", error), program, error))
            ++count;
    }
#endif
    return count;
}

// A fresh folder under the system's temporary folder, removed with its content.
class TemporaryFolder {
public:
    TemporaryFolder() {
        static int counter = 0;
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        _path = std::filesystem::temp_directory_path() /
                ("velquist-test-" + std::to_string(stamp) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(_path);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Sets an environment variable for the test's lifetime.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const std::string& name, const std::string& value) : _name(name) {
        if (const char* old = std::getenv(name.c_str())) _old = old;
        Set(value);
    }
    ~ScopedEnvironmentVariable() {
        if (_old)
            Set(*_old);
        else
            Unset();
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    void Set(const std::string& value) {
#ifdef _WIN32
        _putenv_s(_name.c_str(), value.c_str());
        SetEnvironmentVariableA(_name.c_str(), value.c_str());
#else
        setenv(_name.c_str(), value.c_str(), 1);
#endif
    }
    void Unset() {
#ifdef _WIN32
        _putenv_s(_name.c_str(), "");
        SetEnvironmentVariableA(_name.c_str(), nullptr);
#else
        unsetenv(_name.c_str());
#endif
    }

    std::string _name;
    std::optional<std::string> _old;
};

} // namespace velquist::tests
