// Linux stand-in for a kill-on-close job object: the job remembers process
// groups and sends SIGKILL to each when it closes.
#include <velquist/platform/Errors.h>
#include <velquist/platform/Job.h>

#include <cerrno>
#include <mutex>
#include <signal.h>
#include <unistd.h>
#include <vector>

namespace velquist::platform {

namespace {

struct Member {
    pid_t Id;
    bool IsGroup;
};

} // namespace

struct KillOnCloseJob::State {
    std::mutex Mutex;
    std::vector<Member> Members;
    bool Closed = false;
};

KillOnCloseJob::KillOnCloseJob() : _state(std::make_unique<State>()) {}

KillOnCloseJob::~KillOnCloseJob() { Close(); }

KillOnCloseJob::KillOnCloseJob(KillOnCloseJob&& other) noexcept = default;

KillOnCloseJob& KillOnCloseJob::operator=(KillOnCloseJob&& other) noexcept {
    if (this != &other) {
        Close();
        _state = std::move(other._state);
    }
    return *this;
}

void KillOnCloseJob::Add(NativeProcessHandle process) {
    if (!_state) throw NativeError("AssignProcessToJobObject failed.", EBADF);
    const auto pid = static_cast<pid_t>(process);
    if (pid <= 0) throw NativeError("AssignProcessToJobObject failed.", EINVAL);

    std::lock_guard lock(_state->Mutex);
    if (_state->Closed) throw NativeError("AssignProcessToJobObject failed.", EBADF);
    const pid_t group = getpgid(pid);
    if (group < 0) throw NativeError("AssignProcessToJobObject failed.", errno);
    // Killing a group that this program belongs to would kill the program.
    const bool ownGroup = group == pid && group != getpgrp();
    _state->Members.push_back(Member{pid, ownGroup});
}

void KillOnCloseJob::Close() noexcept {
    if (!_state) return;
    std::lock_guard lock(_state->Mutex);
    if (_state->Closed) return;
    _state->Closed = true;
    for (const auto& member : _state->Members) {
        if (member.IsGroup)
            killpg(member.Id, SIGKILL);
        else
            kill(member.Id, SIGKILL);
    }
    _state->Members.clear();
}

bool KillOnCloseJob::IsClosed() const noexcept {
    if (!_state) return true;
    std::lock_guard lock(_state->Mutex);
    return _state->Closed;
}

} // namespace velquist::platform
