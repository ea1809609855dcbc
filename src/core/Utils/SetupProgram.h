#pragma once
#include <filesystem>
#include <string>

namespace velquist::utils {

// Starts a setup program through the shell (no verb) with the arguments as one
// command line, in the program's own folder (programFolder when the path has
// none), and blocks until it has exited; its exit code is not read. Returns at
// once when exePath is empty, blank or names no file. A failure to start throws.
void RunSetupProgram(const std::filesystem::path& exePath, const std::string& arguments,
                     const std::filesystem::path& programFolder);

} // namespace velquist::utils
