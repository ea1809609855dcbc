#pragma once
// Starting a program that must outlive this one (the update hand-off): it is
// in no job of ours and gets no window; this program keeps no handle to it.
#include <filesystem>
#include <string>
#include <vector>

namespace velquist::platform {

struct DetachedStartInfo {
    // A full path; the program is not looked up.
    std::filesystem::path FileName;
    // Passed one by one as given; on Windows quoted so that the program's
    // command-line parser reads them back unchanged.
    std::vector<std::string> Arguments;
    // Empty: the current folder.
    std::filesystem::path WorkingDirectory;
};

// Starts the program detached and gives its process id.
// Linux: in a new session (no controlling terminal, outside our process
// group), standard streams on the null device, no other descriptor of ours
// inherited, and not our child (nothing to reap).
// Windows: outside any job of ours (breaking away from the job this program
// runs in), no console window, no handles inherited.
// FileNotFoundError when the program does not exist; NativeError for any
// other failure of the start.
int StartDetached(const DetachedStartInfo& startInfo);

// This program's process id.
int CurrentProcessId() noexcept;

// The full path of this program's executable.
std::filesystem::path CurrentExecutablePath();

} // namespace velquist::platform
