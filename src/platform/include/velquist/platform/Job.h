#pragma once
// A kill-on-close job: every process put into it ends when the job closes.
#include <cstdint>
#include <memory>

namespace velquist::platform {

// A process as the system names it: the process HANDLE on Windows, the pid on Linux.
using NativeProcessHandle = std::intptr_t;

// Windows: an unnamed job object with JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE; a
// process's later children belong to the job too.
// Linux: the job remembers the process groups of the processes put into it
// (Process::Start gives every child a group of its own from the spawn on, so
// the child's descendants are in it too) and Close sends SIGKILL to each group.
// A process that leads no group of its own is remembered alone and only it is
// killed. Unlike a Windows job, nothing ends the processes when this program
// dies without closing the job.
//
// All members may be called from several threads.
class KillOnCloseJob {
public:
    // Creates the job. Throws NativeError "CreateJobObject failed." or
    // "SetInformationJobObject failed." with the native code.
    KillOnCloseJob();
    ~KillOnCloseJob();

    KillOnCloseJob(KillOnCloseJob&& other) noexcept;
    KillOnCloseJob& operator=(KillOnCloseJob&& other) noexcept;
    KillOnCloseJob(const KillOnCloseJob&) = delete;
    KillOnCloseJob& operator=(const KillOnCloseJob&) = delete;

    // Puts the process into the job. Throws NativeError
    // "AssignProcessToJobObject failed." with the native code, also when the
    // job has been closed or moved from.
    void Add(NativeProcessHandle process);

    // Ends every process in the job. Later calls do nothing.
    void Close() noexcept;

    bool IsClosed() const noexcept;

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace velquist::platform
