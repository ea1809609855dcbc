#pragma once
#include <filesystem>

namespace velquist::platform {

// The folder of the running executable.
std::filesystem::path ProgramFolder();

// The user's roaming application-data folder (%APPDATA% on Windows,
// $XDG_CONFIG_HOME or ~/.config on Linux).
std::filesystem::path RoamingAppDataFolder();

// The temporary folder (GetTempPath on Windows, $TMPDIR or /tmp on Linux).
std::filesystem::path TempFolder();

// The system directory (C:\Windows\System32 on Windows; a folder inside the
// stand-in state on Linux).
std::filesystem::path SystemDirectory();

} // namespace velquist::platform
