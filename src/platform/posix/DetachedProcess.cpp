// Detached start on Linux: fork, new session, fork again so the program is
// not our child, standard streams on /dev/null, every other descriptor closed.
#include <velquist/platform/DetachedProcess.h>
#include <velquist/platform/Errors.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velquist::platform {

namespace {

std::string PathText(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Only async-signal-safe calls from here on: the parent may have other threads.
void CloseFrom(int lowest) noexcept {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, static_cast<unsigned>(lowest), ~0u, 0u) == 0) return;
#endif
    rlimit limit{};
    const long highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                             ? static_cast<long>(limit.rlim_cur)
                             : 65536;
    for (long fd = lowest; fd < highest; ++fd) ::close(static_cast<int>(fd));
}

// Moves a descriptor to 3 or above (close-on-exec), so that putting the null
// device on the standard streams cannot overwrite it. A program started with
// its standard streams closed gets a pipe on 0, 1 or 2.
int AboveStandardStreams(int fd) {
    if (fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(fd);
    if (moved < 0) errno = error;
    return moved;
}

[[noreturn]] void Fail(int reportFd, int error) noexcept {
    const int message[2] = {-1, error};
    [[maybe_unused]] const auto written = ::write(reportFd, message, sizeof message);
    ::_exit(127);
}

} // namespace

int StartDetached(const DetachedStartInfo& startInfo) {
    const std::string program = PathText(startInfo.FileName);
    if (program.empty()) throw ArgumentError("FileName");
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) throw FileNotFoundError(program);
    const std::string workingDirectory = PathText(startInfo.WorkingDirectory);

    std::vector<std::string> texts;
    texts.push_back(program);
    texts.insert(texts.end(), startInfo.Arguments.begin(), startInfo.Arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    // The grandchild reports its pid, or the error of its start, through this pipe.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) throw NativeError("Could not create a pipe for the detached start.", errno);
    report[0] = AboveStandardStreams(report[0]);
    report[1] = AboveStandardStreams(report[1]);
    if (report[0] < 0 || report[1] < 0) {
        const int error = errno;
        for (const int fd : report) {
            if (fd >= 0) ::close(fd);
        }
        throw NativeError("Could not create a pipe for the detached start.", error);
    }

    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        throw NativeError("Could not start " + program + ": " + std::strerror(error), error);
    }
    if (child == 0) {
        ::close(report[0]);
        if (::setsid() < 0) Fail(report[1], errno);
        const pid_t grandchild = ::fork();
        if (grandchild < 0) Fail(report[1], errno);
        if (grandchild > 0) ::_exit(0);

        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0) Fail(report[1], errno);
        if (::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) Fail(report[1], errno);
        if (report[1] != 3) {
            if (::dup2(report[1], 3) < 0) Fail(report[1], errno);
        }
        // Descriptor 3 is the report pipe; it closes itself on exec.
        ::fcntl(3, F_SETFD, FD_CLOEXEC);
        CloseFrom(4);
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) Fail(3, errno);
        const int started[2] = {static_cast<int>(::getpid()), 0};
        // The pid goes first; an exec failure follows it.
        if (::write(3, started, sizeof started) != static_cast<ssize_t>(sizeof started)) ::_exit(127);
        ::execve(argv[0], argv.data(), environ);
        Fail(3, errno);
    }

    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // Read everything the grandchild reported until its exec closed the pipe.
    int words[4] = {0, 0, 0, 0};
    std::size_t got = 0;
    while (got < sizeof words) {
        const ssize_t n = ::read(report[0], reinterpret_cast<char*>(words) + got, sizeof words - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(report[0]);
    if (got >= 2 * sizeof(int) && words[0] == -1) {
        throw NativeError("Could not start " + program + ": " + std::strerror(words[1]), words[1]);
    }
    if (got >= 4 * sizeof(int) && words[2] == -1) {
        throw NativeError("Could not start " + program + ": " + std::strerror(words[3]), words[3]);
    }
    if (got < 2 * sizeof(int) || words[0] <= 0) {
        throw NativeError("Could not start " + program + ": the detached start did not report.", ECHILD);
    }
    return words[0];
}

int CurrentProcessId() noexcept { return static_cast<int>(::getpid()); }

std::filesystem::path CurrentExecutablePath() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) throw NativeError("Cannot find the program's path: " + ec.message(), ec.value());
    return exe;
}

} // namespace velquist::platform
