#pragma once
// The private profile (INI file) functions. On Linux our own reader and writer
// behave like the Windows ones: section and key names without regard to case,
// blanks around names and values trimmed, one pair of enclosing quotes removed
// from a value on reading, other lines and comments kept on writing. A write
// changes the file in place; a read-only file fails it (on Linux: a file no one
// may write). A file with the UTF-16 LE byte-order mark is read and written as
// UTF-16 LE.
//
// On Linux the stand-in also locks the file against other processes (a write
// exclusively, from its read to its write, a read shared), takes a path that
// names anything but a regular file (a folder, a pipe, a device) as no file to
// read and fails a write to it (EISDIR, EINVAL), fails a write to a UTF-16 LE
// file of odd length (EILSEQ), and makes the room a write needs before it
// changes a byte, so a write that fails leaves the file as it was. A missing
// file (also the missing target of a link, which a write goes through) gets
// its name only once its content is written, and never over a file that
// appeared meanwhile (that one is written instead): a write that fails leaves
// no file behind and removes none. A program that reads the file without the
// lock finds at every offset the old byte or the new one, never one neither
// holds, save zeros past a shrinking write's new end, anywhere up to the old
// length, for a reader that took the old length just before the cut (the
// system clears them). A process killed during a write can leave a mix of the
// two: each byte the old or the new one at its offset, yet lines of neither
// version may appear (a last line twice, say), as after any write in place.
// It reads and writes no file larger than kProfileFileSizeLimit (EFBIG), and
// a file that another program replaces while we wait for its lock is opened
// again.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#ifdef _WIN32
// <windows.h> maps GetProfileString and WriteProfileString to their wide
// forms, which would rename the functions below; include it once here and
// drop those two macros (its include guard keeps them from coming back).
#include <windows.h>
#undef GetProfileString
#undef WriteProfileString
#endif

namespace velquist::platform {

// The largest INI file the Linux stand-in reads or writes, 1 MiB: the
// scanner's files hold a few dozen keys, a few KB, hundreds of times less. The
// bound also keeps the memory a file costs small: each of its lines is held
// apart, so a file of nothing but line breaks takes about a hundred times its
// size while it is read.
inline constexpr std::size_t kProfileFileSizeLimit = std::size_t{1} << 20;

// The value of key in section, or defaultValue (trailing blanks removed) when
// the file, the section or the key is missing. The result is cut to
// bufferSize - 1 characters. A relative path is refused: it would name a file
// in the Windows folder; the default comes back. A read never fails; when the
// default stands in for a file that is there but could not be read, *lastError
// says why (on Linux errno: EFBIG for a file larger than kProfileFileSizeLimit,
// EISDIR or EINVAL for no regular file, EBUSY for a file that was replaced
// again and again while the read waited for its lock, EINVAL for a relative
// path; on Windows the code of opening the file for reading, such as
// ERROR_ACCESS_DENIED, also for a folder, or ERROR_SHARING_VIOLATION for a file
// another program holds without sharing it, and ERROR_INVALID_PARAMETER for a
// relative path), else 0.
std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                             std::size_t bufferSize, const std::filesystem::path& file, long* lastError = nullptr);

// Writes key=value, creating the file and the section when missing. No key
// deletes the whole section, no value deletes the key. false on failure, with
// the system error code in *lastError (GetLastError on Windows, errno on
// Linux; 0 on success). Refused with the "invalid parameter" code (87 on
// Windows, EINVAL on Linux): a relative path, no section, a section or key
// that is empty or holds a line break, a section with ']', a key with '=' or
// starting with '[' or ';', a value with a line break, text that is not UTF-8.
// The Linux stand-in also fails with EFBIG a write to a file larger than
// kProfileFileSizeLimit, or whose result would be larger than that or than
// the process's file-size limit, and with EBUSY when the file was replaced
// again and again while the write waited for its lock.
bool WriteProfileString(const std::optional<std::string>& section, const std::optional<std::string>& key,
                        const std::optional<std::string>& value, const std::filesystem::path& file,
                        long* lastError = nullptr);

} // namespace velquist::platform
