#pragma once
#include <cstdio>
#include <filesystem>

namespace velquist::utils {

// Opens a new file for writing in binary mode; fails (nullptr, errno EEXIST
// when the name is taken) when anything has that name already, a link
// included: nothing that was there is truncated or written through.
std::FILE* OpenNewFile(const std::filesystem::path& path);

// Gives a closed file the name target, keeping the name only when nothing has
// it yet: a file that took target meanwhile is never replaced. On success the
// file is no longer under from; on failure from is removed (it is ours) and
// target left as it was.
bool NameNewFile(const std::filesystem::path& from, const std::filesystem::path& target);

} // namespace velquist::utils
