#include "velquist/platform/SingleInstance.h"

#include "WinText.h"

namespace velquist::platform {

struct NamedMutex::Impl {
    HANDLE Handle = nullptr;
    // Access denied is another user's instance, not a problem to report.
    std::string Problem;
};

NamedMutex::NamedMutex(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

NamedMutex::~NamedMutex() { Release(); }

std::unique_ptr<NamedMutex> NamedMutex::Create(const std::string& name, bool& createdNew) {
    if (name.empty()) throw ArgumentError("name");
    createdNew = false;
    const std::wstring wname = win32::ToWide(name, "name");
    SetLastError(0);
    HANDLE handle = CreateMutexW(nullptr, TRUE, wname.c_str());
    const DWORD error = GetLastError();
    auto impl = std::make_unique<Impl>();
    if (!handle) {
        // A mutex made by an instance of another user (or at another level)
        // refuses us access: that instance is running.
        if (error == ERROR_ACCESS_DENIED) return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(impl)));
        win32::ThrowWin32("CreateMutex failed for '" + name + "'", error);
    }
    if (error == ERROR_ALREADY_EXISTS) {
        // Another holder has it; ownership was not granted.
        CloseHandle(handle);
        return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(impl)));
    }
    impl->Handle = handle;
    createdNew = true;
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(impl)));
}

void NamedMutex::Release() {
    if (!_impl || !_impl->Handle) return;
    ReleaseMutex(_impl->Handle);
    CloseHandle(_impl->Handle);
    _impl->Handle = nullptr;
}

bool NamedMutex::Owned() const noexcept { return _impl && _impl->Handle; }

const std::string& NamedMutex::Problem() const noexcept { return _impl->Problem; }

} // namespace velquist::platform
