#include "velquist/core/Utils/JobObject.h"

#include <velquist/platform/Errors.h>

namespace velquist::utils {

JobObject::JobObject() = default;

JobObject::~JobObject() { Dispose(); }

void JobObject::AddProcess(platform::NativeProcessHandle processHandle) {
    ThrowIfDisposed();
    _handle.Add(processHandle);
}

void JobObject::Dispose() noexcept {
    if (_disposed.exchange(true)) return;
    _handle.Close();
}

platform::KillOnCloseJob& JobObject::PlatformJob() {
    ThrowIfDisposed();
    return _handle;
}

void JobObject::ThrowIfDisposed() const {
    if (_disposed.load())
        throw platform::ObjectDisposedError("Cannot access a disposed object. Object name: 'JobObject'.");
}

} // namespace velquist::utils
