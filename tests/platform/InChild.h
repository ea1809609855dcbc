#pragma once
// Linux only: runs part of a test in a forked child, for what must not touch
// the test process (resource limits, mount namespaces, a crash on purpose).
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

namespace vqtest {

// Runs fn in a child process and gives its wait status (-1 when there is no
// child). The child reports through its exit code; an alarm ends it should fn
// never return.
inline int InChild(const std::function<int()>& fn) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::alarm(120);
        int code = 99;
        try {
            code = fn();
        } catch (...) {}
        ::_exit(code);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child ? status : -1;
}

// The exit code of a child that ended normally, -1 otherwise.
inline int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Runs fn in a child process and gives what it said, or why it said nothing.
inline std::string InChildSaying(const std::function<std::string()>& fn) {
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    const int status = InChild([&] {
        ::close(report[0]);
        std::string text;
        try {
            text = fn();
        } catch (const std::exception& e) {
            text = std::string("failed: ") + e.what();
        }
        (void)!::write(report[1], text.data(), text.size());
        return 0;
    });
    ::close(report[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(report[0]);
    return ExitCode(status) == 0 ? text : "the child ended with status " + std::to_string(status);
}

} // namespace vqtest
