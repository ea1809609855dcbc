// Child processes on Linux: posix_spawn into a process group of the child's
// own, pipes drained by two threads, reaping with waitpid.
#include <velquist/platform/CommandLine.h>
#include <velquist/platform/Errors.h>
#include <velquist/platform/Process.h>

#include "../shared/CapturedStream.h"
#include "../shared/StartedChildren.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace velquist::platform {

namespace {

using process_detail::CapturedStream;

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            _fd = std::exchange(other._fd, -1);
        }
        return *this;
    }
    int Get() const noexcept { return _fd; }
    int Release() noexcept { return std::exchange(_fd, -1); }
    void Reset() noexcept {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }

private:
    int _fd = -1;
};

struct Pipe {
    FileDescriptor Read;
    FileDescriptor Write;
};

Pipe MakePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw NativeError("Could not create a pipe for the child process.", errno);
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program's path: as given when it names a folder, else the first
// executable file of that name on PATH.
std::string ResolveProgram(const std::string& fileName) {
    if (fileName.empty()) throw ArgumentError("FileName");
    if (fileName.find('/') != std::string::npos) {
        struct stat info {};
        if (::stat(fileName.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) throw FileNotFoundError(fileName);
        return fileName;
    }
    const char* pathVariable = std::getenv("PATH");
    const std::string searchPath = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        std::string folder = searchPath.substr(start, end - start);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + fileName;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    throw FileNotFoundError(fileName);
}

std::vector<std::string> BuildEnvironment(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    for (const auto& [name, value] : changes) {
        const std::string prefix = name + "=";
        auto existing = std::find_if(entries.begin(), entries.end(),
                                     [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
        if (existing != entries.end())
            *existing = prefix + value;
        else
            entries.push_back(prefix + value);
    }
    return entries;
}

std::vector<char*> PointerArray(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

int ExitCodeFromStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The pid of every descendant of root, found through the parent ids in /proc.
std::vector<pid_t> Descendants(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0') continue;
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string text;
            std::getline(stat, text);
            // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
            const auto close = text.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            long parent = 0;
            if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) == 2)
                children.emplace(static_cast<pid_t>(parent), static_cast<pid_t>(pid));
        }
        ::closedir(proc);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> pending{root};
    std::set<pid_t> seen{root};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            if (seen.insert(it->second).second) {
                found.push_back(it->second);
                pending.push_back(it->second);
            }
        }
    }
    return found;
}

int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

struct Process::Impl {
    pid_t Pid = -1;
    bool EndsWithProgram = false;     // known to StartedChildren while true
    FileDescriptor ProcessDescriptor; // pidfd: readable once the child has exited
    std::mutex ReapMutex;
    bool Reaped = false;
    int Code = 0;

    CapturedStream Output;
    CapturedStream Error;
    FileDescriptor WakeRead;
    FileDescriptor WakeWrite;
    std::thread OutputDrain;
    std::thread ErrorDrain;

    Impl(std::function<void(std::string_view)> onOutput, std::function<void(std::string_view)> onError)
        : Output(std::move(onOutput)), Error(std::move(onError)) {}

    // Non-blocking reap. Caller holds no lock.
    bool TryReap() {
        std::lock_guard lock(ReapMutex);
        if (Reaped) return true;
        int status = 0;
        const pid_t result = ::waitpid(Pid, &status, WNOHANG);
        if (result == Pid) {
            Reaped = true;
            Code = ExitCodeFromStatus(status);
        } else if (result < 0 && errno == ECHILD) {
            // Someone else reaped it (a SIGCHLD handler with waitpid(-1)).
            Reaped = true;
            Code = -1;
        }
        return Reaped;
    }

    bool WaitForReap(std::chrono::steady_clock::time_point deadline) {
        auto pause = std::chrono::milliseconds(1);
        while (!TryReap()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            if (ProcessDescriptor.Get() >= 0) {
                pollfd entry{ProcessDescriptor.Get(), POLLIN, 0};
                const auto wait = std::min<std::chrono::milliseconds::rep>(left.count() + 1, INT_MAX);
                ::poll(&entry, 1, static_cast<int>(wait));
            } else {
                std::this_thread::sleep_for(std::min(pause, left + std::chrono::milliseconds(1)));
                pause = std::min(pause * 2, std::chrono::milliseconds(20));
            }
        }
        return true;
    }

    void Drain(int fd, CapturedStream& stream) {
        char buffer[65536];
        pollfd entries[2] = {{fd, POLLIN, 0}, {WakeRead.Get(), POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(entries, 2, -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (entries[1].revents != 0) break;
            if (entries[0].revents == 0) continue;
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            stream.Append(buffer, static_cast<std::size_t>(count));
        }
        ::close(fd);
        stream.Finish();
    }

    // Ends the child (with entireProcessTree its descendants too) unless it
    // has been reaped.
    void Kill(bool entireProcessTree) {
        // Hold the reap lock so the pid cannot be reaped, and reused, meanwhile.
        std::lock_guard lock(ReapMutex);
        if (Reaped) return;
        if (entireProcessTree) {
            // Stop the tree first so nobody forks while we walk it.
            ::killpg(Pid, SIGSTOP);
            for (pid_t descendant : Descendants(Pid)) ::kill(descendant, SIGKILL);
            ::killpg(Pid, SIGKILL);
        }
        if (::kill(Pid, SIGKILL) != 0 && errno != ESRCH)
            throw NativeError("Could not end process " + std::to_string(Pid) + ".", errno);
    }

    void StopDrains() {
        if (WakeWrite.Get() >= 0) {
            const char signal = 1;
            while (::write(WakeWrite.Get(), &signal, 1) < 0 && errno == EINTR) {}
        }
        if (OutputDrain.joinable()) OutputDrain.join();
        if (ErrorDrain.joinable()) ErrorDrain.join();
    }
};

using StartedProcesses = process_detail::StartedChildren<Process::Impl>;

Process::Process(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

std::unique_ptr<Process> Process::Start(const ProcessStartInfo& startInfo) {
    if (startInfo.EndsWithProgram && StartedProcesses::Instance().Ending())
        throw OperationCanceledError("The program is ending; '" + startInfo.FileName + "' is not started.");
    const std::string program = ResolveProgram(startInfo.FileName);
    if (!startInfo.WorkingDirectory.empty() && !std::filesystem::is_directory(startInfo.WorkingDirectory))
        throw NativeError("The directory name is invalid: " + startInfo.WorkingDirectory.string(), ENOENT);

    auto impl = std::make_unique<Impl>(startInfo.OutputLine, startInfo.ErrorLine);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    struct SpawnCleanup {
        posix_spawn_file_actions_t* Actions;
        posix_spawnattr_t* Attributes;
        ~SpawnCleanup() {
            posix_spawn_file_actions_destroy(Actions);
            posix_spawnattr_destroy(Attributes);
        }
    } cleanup{&actions, &attributes};

    // A group of its own from the start: the job and Kill reach every
    // descendant through it. Signal dispositions and mask start clean.
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &emptyMask);

    // A child in a background group must never read the terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    Pipe output, error;
    if (startInfo.RedirectOutput) {
        output = MakePipe();
        error = MakePipe();
        posix_spawn_file_actions_adddup2(&actions, output.Write.Get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, error.Write.Get(), STDERR_FILENO);
    }
    const std::string workingDirectory = startInfo.WorkingDirectory.string();
    if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());

    std::vector<std::string> arguments;
    arguments.push_back(startInfo.FileName);
    arguments.insert(arguments.end(), startInfo.Arguments.begin(), startInfo.Arguments.end());
    auto argv = PointerArray(arguments);
    std::vector<std::string> environment = BuildEnvironment(startInfo.Environment);
    auto envp = PointerArray(environment);

    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    if (result != 0) {
        if (result == ENOENT) throw FileNotFoundError(startInfo.FileName);
        throw NativeError("Could not start '" + startInfo.FileName + "': " + std::strerror(result), result);
    }
    impl->Pid = pid;
    impl->ProcessDescriptor = FileDescriptor(OpenProcessDescriptor(pid));

    if (startInfo.Job) {
        try {
            startInfo.Job->Add(pid);
        } catch (...) {
            // Never leave a child running outside the job it was meant for.
            ::killpg(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            throw;
        }
    }

    if (startInfo.RedirectOutput) {
        output.Write.Reset();
        error.Write.Reset();
        Pipe wake = MakePipe();
        impl->WakeRead = std::move(wake.Read);
        impl->WakeWrite = std::move(wake.Write);
        Impl* raw = impl.get();
        // The drains own the read ends from here on and close them.
        const int outputFd = output.Read.Release();
        const int errorFd = error.Read.Release();
        raw->OutputDrain = std::thread([raw, outputFd] { raw->Drain(outputFd, raw->Output); });
        raw->ErrorDrain = std::thread([raw, errorFd] { raw->Drain(errorFd, raw->Error); });
    } else {
        impl->Output.MarkFinished();
        impl->Error.MarkFinished();
    }
    Impl* raw = impl.get();
    std::unique_ptr<Process> process(new Process(std::move(impl)));
    if (startInfo.EndsWithProgram) process_detail::KeepUntilProgramEnds(*raw, startInfo.FileName);
    return process;
}

void EndStartedProcesses() noexcept { process_detail::EndKeptChildren<Process::Impl>(); }

Process::~Process() {
    if (_impl->EndsWithProgram) StartedProcesses::Instance().Remove(_impl.get());
    _impl->StopDrains();
    if (!_impl->TryReap()) {
        // Still running: reap it whenever it ends so that no zombie stays behind.
        const pid_t pid = _impl->Pid;
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    }
}

int Process::Id() const noexcept { return _impl->Pid; }

NativeProcessHandle Process::Handle() const noexcept { return static_cast<NativeProcessHandle>(_impl->Pid); }

bool Process::HasExited() { return _impl->TryReap(); }

std::optional<int> Process::ExitCode() {
    if (!_impl->TryReap()) return std::nullopt;
    std::lock_guard lock(_impl->ReapMutex);
    return _impl->Code;
}

bool Process::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    return _impl->WaitForReap(deadline) && _impl->Output.WaitFinished(deadline) && _impl->Error.WaitFinished(deadline);
}

int Process::WaitForExit() {
    _impl->WaitForReap(std::chrono::steady_clock::time_point::max());
    _impl->Output.WaitFinished();
    _impl->Error.WaitFinished();
    return *ExitCode();
}

void Process::Kill(bool entireProcessTree) { _impl->Kill(entireProcessTree); }

std::string Process::StandardOutput() const { return _impl->Output.Text(); }

std::string Process::StandardError() const { return _impl->Error.Text(); }

std::unique_ptr<Process> ShellExecute(const ShellExecuteInfo& info) {
    std::string verb = info.Verb;
    std::transform(verb.begin(), verb.end(), verb.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!verb.empty() && verb != "open" && verb != "runas")
        throw NativeError("No application is associated with the specified file for this operation.", 1155);

    ProcessStartInfo startInfo;
    startInfo.FileName = info.File;
    startInfo.Arguments = SplitCommandLineArguments(info.Arguments);
    startInfo.WorkingDirectory = info.WorkingDirectory;
    startInfo.CreateNoWindow = info.Hidden;
    startInfo.RedirectOutput = false;
    startInfo.EndsWithProgram = false;
    return Process::Start(startInfo);
}

} // namespace velquist::platform
