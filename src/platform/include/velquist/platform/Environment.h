#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace velquist::platform {

// nullopt when the variable is not set (or the name is empty or holds '=').
std::optional<std::string> GetEnvironmentVariable(const std::string& name);

// Replaces every %NAME% by the variable's value; unknown names stay as written.
std::string ExpandEnvironmentVariables(const std::string& text);

// The root of the system drive: %SystemDrive%\ on Windows ("C:\" when unset),
// "/" on Linux.
std::filesystem::path SystemDriveRoot();

#ifdef _WIN32
// <windows.h> maps GetEnvironmentVariable to its wide form; the alias keeps
// calls compiling in files that include it.
std::optional<std::string> GetEnvironmentVariableW(const std::string& name);
#endif

} // namespace velquist::platform
