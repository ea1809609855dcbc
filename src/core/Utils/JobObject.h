#pragma once
#include <velquist/platform/Job.h>

#include <atomic>

namespace velquist::utils {

// A kill-on-close job: every process in it ends when the job is disposed (or
// destroyed). The download client puts each download-engine process in a job
// of its own.
class JobObject {
public:
    // Creates an unnamed job with the kill-on-close limit. Throws NativeError
    // "CreateJobObject failed." or "SetInformationJobObject failed." with the
    // native code.
    JobObject();
    ~JobObject();

    JobObject(const JobObject&) = delete;
    JobObject& operator=(const JobObject&) = delete;

    // Puts the process with that native handle into the job. Throws
    // ObjectDisposedError naming "JobObject" after Dispose, NativeError
    // "AssignProcessToJobObject failed." when the system refuses.
    void AddProcess(platform::NativeProcessHandle processHandle);

    // Closes the job, which ends every process still in it. A second call does
    // nothing.
    void Dispose() noexcept;

    // The job itself, for starting a child inside it from the beginning
    // (ProcessStartInfo::Job). Throws ObjectDisposedError after Dispose.
    platform::KillOnCloseJob& PlatformJob();

private:
    void ThrowIfDisposed() const;

    platform::KillOnCloseJob _handle;
    std::atomic<bool> _disposed{false};
};

} // namespace velquist::utils
