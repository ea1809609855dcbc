#pragma once
// Linux only: a test child's own mount namespace, for file systems it mounts
// (a small tmpfs standing in for a full disk) that no other process sees.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace vqtest {

// Enters a mount namespace of its own, as root or else as root of a new user
// namespace, with nothing shared back: what it mounts stays in this process.
// The reason when it cannot.
inline std::optional<std::string> EnterPrivateMountNamespace() {
    const auto reason = [](const std::string& what) { return what + ": " + std::strerror(errno); };
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return reason("no mount namespace");
        const auto write = [](const char* file, const std::string& text) {
            std::ofstream out(file);
            out << text;
            out.close();
            return static_cast<bool>(out);
        };
        if (!write("/proc/self/setgroups", "deny") ||
            !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
            return reason("no user namespace");
        }
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return reason("no private mounts");
    return std::nullopt;
}

} // namespace vqtest
