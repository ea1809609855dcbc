#pragma once
// The version text that a file's version resource carries.
#include <filesystem>
#include <optional>
#include <string>

namespace velquist::platform {

// The "FileVersion" string of the file's version resource, as written there
// (a text such as "2.1.10.196" or "2, 1, 10, 196"; the numeric block is not
// read). The string table of the resource's first translation is tried first,
// then the U.S. English tables with the Unicode, Windows Latin-1 and neutral
// code pages. nullopt when the file has no version resource or none of these
// tables holds the string. FileNotFoundError when the file does not exist;
// NativeError when the file cannot be read.
//
// Linux: the text comes from the stand-in table file-versions.json in the
// stand-in state folder (see WindowsPath.h), an object keyed by Windows path
// (matched without regard to case or separator): a string is the version text,
// null or a missing entry means no version text, {"Readable": false} makes the
// read fail with an I/O error. Only files under the stand-in drives have
// entries; the file itself must exist.
std::optional<std::string> FileVersionText(const std::filesystem::path& file);

} // namespace velquist::platform
