#pragma once
// When a file came to be, for ordering files by it.
#include <chrono>
#include <filesystem>
#include <optional>

namespace velquist::platform {

// The file's creation time on Windows. The Linux stand-in gives its
// modification time instead (Linux file systems keep no creation time that
// tests could set). nullopt when the file cannot be examined.
std::optional<std::chrono::system_clock::time_point> FileCreationTime(const std::filesystem::path& file);

} // namespace velquist::platform
