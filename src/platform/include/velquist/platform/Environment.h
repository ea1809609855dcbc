#pragma once
#include <filesystem>
#include <optional>
#include <string>

#ifdef _WIN32
// <windows.h> maps GetEnvironmentVariable to its wide form, which would rename
// the function below; include it once here and drop that macro (its include
// guard keeps it from coming back).
#include <windows.h>
#undef GetEnvironmentVariable
#endif

namespace velquist::platform {

// nullopt when the variable is not set (or the name is empty or holds '=').
std::optional<std::string> GetEnvironmentVariable(const std::string& name);

// Replaces every %NAME% by the variable's value; unknown names stay as written.
std::string ExpandEnvironmentVariables(const std::string& text);

// The root of the system drive: %SystemDrive%\ on Windows ("C:\" when unset),
// "/" on Linux.
std::filesystem::path SystemDriveRoot();

} // namespace velquist::platform
