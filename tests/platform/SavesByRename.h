#pragma once
// Another program saving its own file where our writer fails: a child process
// with no room to write (RLIMIT_FSIZE 0) runs a write over and over, while this
// process saves its copy at the same path as editors do (delete, write a copy
// beside it, rename it over the path) and checks at each next save that its
// file is still there. A writer that removes the path after a failure loses
// some of those saves.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "InChild.h"
#include "ScopedTestState.h"

namespace vqtest {

struct SaveRace {
    int Lost = -1;       // saves whose file was gone or another by the next save
    long Attempts = 0;   // writes the child tried
    long Succeeded = -1; // writes the child saw succeed (none can: it has no room)
    int ChildExit = -1;
};

// The saves go to path through copy (on the same file system), saved each time.
inline SaveRace RaceFailingWritesAgainstSaves(const std::filesystem::path& path, const std::filesystem::path& copy,
                                              const std::string& saved, int saves, const std::function<bool()>& write) {
    SaveRace race;
    int stop[2];
    int report[2];
    if (::pipe(stop) != 0 || ::pipe(report) != 0) return race;
    const pid_t writer = ::fork();
    if (writer < 0) return race;
    if (writer == 0) {
        ::close(stop[1]);
        ::close(report[0]);
        ::alarm(120);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        long attempts = 0;
        long succeeded = 0;
        for (pollfd stopped{stop[0], POLLIN, 0}; ::poll(&stopped, 1, 0) == 0; ++attempts) {
            if (write()) ++succeeded;
            // The first write has run: the saves may begin.
            if (attempts == 0) (void)!::write(report[1], "w", 1);
        }
        const std::string counts = std::to_string(attempts) + " " + std::to_string(succeeded);
        (void)!::write(report[1], counts.data(), counts.size());
        ::_exit(0);
    }
    ::close(stop[0]);
    ::close(report[1]);
    char byte = 0;
    if (::read(report[0], &byte, 1) == 1) {
        race.Lost = 0;
        struct stat mine {};
        for (int save = 0; save <= saves; ++save) {
            struct stat named {};
            if (save > 0 && (::lstat(path.c_str(), &named) != 0 || named.st_ino != mine.st_ino ||
                             named.st_size != static_cast<off_t>(saved.size())))
                ++race.Lost;
            if (save == saves) break;
            (void)::unlink(path.c_str());
            WriteText(copy, saved);
            if (::stat(copy.c_str(), &mine) != 0 || ::rename(copy.c_str(), path.c_str()) != 0) {
                race.Lost = -1;
                break;
            }
        }
    }
    ::close(stop[1]);
    std::string counts;
    char buffer[64];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) counts.append(buffer, got);
    ::close(report[0]);
    int status = 0;
    if (::waitpid(writer, &status, 0) == writer) race.ChildExit = ExitCode(status);
    std::istringstream(counts) >> race.Attempts >> race.Succeeded;
    return race;
}

} // namespace vqtest
