#include "velquist/platform/KnownFolders.h"

#include "StandIn.h"
#include "velquist/platform/Errors.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace velquist::platform {

fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw NativeError("Cannot find the program's path: " + ec.message(), ec.value());
    return exe.parent_path();
}

fs::path RoamingAppDataFolder() {
    // Relative values are invalid for XDG variables and are ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config";
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir) / ".config";
    throw NativeError("Cannot find the home folder.", ENOENT);
}

fs::path TempFolder() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    return "/tmp";
}

fs::path SystemDirectory() { return standin::StateFolder() / "System32"; }

} // namespace velquist::platform
