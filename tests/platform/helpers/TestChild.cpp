// A small child program for the process and job tests; it runs the same on
// Linux and under Wine (where there is no shell to script children with).
//
//   args A B ...     prints every argument after "args" as hex, one per line
//                    (Windows: as CommandLineToArgvW reads the command line)
//   argsfile F A ... the same, written to the file F instead
//   lines N          N lines "line i" on standard output and "err i" on standard error
//   spew BYTES       BYTES bytes of numbered 9-byte lines on each of standard output
//                    and standard error, alternating in 4 KB pieces
//   exit CODE        exits with CODE
//   sleep MS         sleeps MS milliseconds, then exits 0
//   ready MS         prints "ready", then sleeps MS milliseconds and exits 0
//   grandchild MS    starts "ready MS" as a child of its own that shares the
//                    standard handles, prints "grandchild <pid>", then sleeps MS
//   env NAME         prints the variable's value, or "<unset>"
//   cwd              prints the current folder
//   crlf             prints "a\r\nb\rc\n\nd" (no line end after d)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <spawn.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

void Write(FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

#ifdef _WIN32
std::string ToUtf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}
#endif

std::vector<std::string> RawArguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(ToUtf8(wide[i]));
    LocalFree(wide);
    return result;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string result;
    for (unsigned char c : text) {
        result.push_back(digits[c >> 4]);
        result.push_back(digits[c & 15]);
    }
    return result;
}

void Spew(long long bytes) {
    const long long lines = bytes / 9;
    long long written[2] = {0, 0};
    FILE* streams[2] = {stdout, stderr};
    const char letters[2] = {'o', 'e'};
    while (written[0] < lines || written[1] < lines) {
        for (int s = 0; s < 2; ++s) {
            std::string chunk;
            for (int i = 0; i < 455 && written[s] < lines; ++i, ++written[s]) {
                char line[32];
                std::snprintf(line, sizeof line, "%c%07lld\n", letters[s], written[s]);
                chunk += line;
            }
            if (!chunk.empty()) Write(streams[s], chunk);
        }
    }
}

int StartGrandchild(const std::string& milliseconds) {
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine =
        L"\"" + std::wstring(self) + L"\" ready " + std::wstring(milliseconds.begin(), milliseconds.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &info))
        return -1;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return static_cast<int>(info.dwProcessId);
#else
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string mode = "ready";
    std::string ms = milliseconds;
    char* argv[] = {const_cast<char*>(self.c_str()), mode.data(), ms.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
#endif
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    if (argc < 2) return 100;
    const std::string mode = argv[1];
    if (mode == "args") {
        const auto arguments = RawArguments(argc, argv);
        std::string text;
        for (std::size_t i = 2; i < arguments.size(); ++i) text += Hex(arguments[i]) + "\n";
        Write(stdout, "count " + std::to_string(arguments.size() > 2 ? arguments.size() - 2 : 0) + "\n" + text);
        return 0;
    }
    if (mode == "argsfile") {
        const auto arguments = RawArguments(argc, argv);
        if (arguments.size() < 3) return 101;
        std::string text = "count " + std::to_string(arguments.size() - 3) + "\n";
        for (std::size_t i = 3; i < arguments.size(); ++i) text += Hex(arguments[i]) + "\n";
        FILE* file = std::fopen(arguments[2].c_str(), "wb");
        if (!file) return 104;
        Write(file, text);
        std::fclose(file);
        return 0;
    }
    if (argc < 3 && mode != "cwd" && mode != "crlf") return 101;
    if (mode == "lines") {
        const int count = std::atoi(argv[2]);
        for (int i = 1; i <= count; ++i) {
            Write(stdout, "line " + std::to_string(i) + "\n");
            Write(stderr, "err " + std::to_string(i) + "\n");
        }
        return 0;
    }
    if (mode == "spew") {
        Spew(std::atoll(argv[2]));
        return 0;
    }
    if (mode == "exit") return std::atoi(argv[2]);
    if (mode == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoll(argv[2])));
        return 0;
    }
    if (mode == "ready") {
        Write(stdout, "ready\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoll(argv[2])));
        return 0;
    }
    if (mode == "grandchild") {
        const int pid = StartGrandchild(argv[2]);
        if (pid < 0) return 102;
        Write(stdout, "grandchild " + std::to_string(pid) + "\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoll(argv[2])));
        return 0;
    }
    if (mode == "env") {
        const char* value = std::getenv(argv[2]);
        Write(stdout, value ? std::string(value) + "\n" : std::string("<unset>\n"));
        return 0;
    }
    if (mode == "cwd") {
        Write(stdout, std::filesystem::current_path().string() + "\n");
        return 0;
    }
    if (mode == "crlf") {
        Write(stdout, "a\r\nb\rc\n\nd");
        return 0;
    }
    return 103;
}
