#pragma once
// A machine-wide named mutex that keeps a second instance of the program from
// running. Windows: a kernel mutex of that name. Linux: an exclusive flock on a
// lock file in /tmp named after the mutex, shared by all users
// ($VELQUIST_LOCK_DIR instead of /tmp when set, for tests).
#include <memory>
#include <string>

namespace velquist::platform {

class NamedMutex {
public:
    // Creates the mutex asking for initial ownership. createdNew is false when
    // another holder has it (in this process or another, of any user), also
    // when the system refuses access to it or, on Linux, when the lock file
    // cannot be used (a folder, a link, a file we may not open): then
    // Problem() says why. The object returned then owns nothing. Windows:
    // NativeError on other failures.
    static std::unique_ptr<NamedMutex> Create(const std::string& name, bool& createdNew);

    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;
    ~NamedMutex();

    // Gives up ownership and the handle; a second call does nothing.
    void Release();
    bool Owned() const noexcept;
    // Why the mutex could not be taken when that is not simply another
    // holder: one line for the user. Empty otherwise.
    const std::string& Problem() const noexcept;

    struct Impl;

private:
    explicit NamedMutex(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

} // namespace velquist::platform
