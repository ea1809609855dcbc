// A kill-on-close Windows job object.
#include <velquist/platform/Errors.h>
#include <velquist/platform/Job.h>

#include <windows.h>

#include <mutex>

namespace velquist::platform {

static_assert(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE == 0x2000);
static_assert(JobObjectExtendedLimitInformation == 9);
#ifdef _WIN64
static_assert(sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION) == 144);
#endif

struct KillOnCloseJob::State {
    std::mutex Mutex;
    HANDLE Handle = nullptr;
};

KillOnCloseJob::KillOnCloseJob() : _state(std::make_unique<State>()) {
    // The error code is read right after each call, with the last error
    // cleared before it.
    SetLastError(0);
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr || job == INVALID_HANDLE_VALUE)
        throw NativeError("CreateJobObject failed.", static_cast<long>(GetLastError()));

    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetLastError(0);
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        const long code = static_cast<long>(GetLastError());
        CloseHandle(job);
        throw NativeError("SetInformationJobObject failed.", code);
    }
    _state->Handle = job;
}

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
    if (!_state) throw NativeError("AssignProcessToJobObject failed.", ERROR_INVALID_HANDLE);
    std::lock_guard lock(_state->Mutex);
    if (!_state->Handle) throw NativeError("AssignProcessToJobObject failed.", ERROR_INVALID_HANDLE);
    SetLastError(0);
    if (!AssignProcessToJobObject(_state->Handle, reinterpret_cast<HANDLE>(process))) {
        const long code = static_cast<long>(GetLastError());
        throw NativeError("AssignProcessToJobObject failed.", code != 0 ? code : ERROR_INVALID_HANDLE);
    }
}

void KillOnCloseJob::Close() noexcept {
    if (!_state) return;
    std::lock_guard lock(_state->Mutex);
    if (_state->Handle) {
        // Closing the last handle ends every process in the job.
        CloseHandle(_state->Handle);
        _state->Handle = nullptr;
    }
}

bool KillOnCloseJob::IsClosed() const noexcept {
    if (!_state) return true;
    std::lock_guard lock(_state->Mutex);
    return _state->Handle == nullptr;
}

} // namespace velquist::platform
